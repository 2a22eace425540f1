#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Crypto {

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::span<const uint8_t> data);

// Accepts only padded standard Base64 (whitespace is not skipped); throws CryptoError otherwise.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace Engine::Crypto
