#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Engine::Crypto {

// PBKDF2 (RFC 2898) with HMAC-SHA1 as the pseudo-random function. The first n bytes of a longer
// derivation equal a derivation of n bytes, so consecutive requests can be cut from one call.
std::vector<uint8_t> Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                    int iterations, std::size_t length);

}  // namespace Engine::Crypto
