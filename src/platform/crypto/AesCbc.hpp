#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Engine::Crypto {

// AES in CBC mode with PKCS#7 padding; the key size (16, 24 or 32 bytes) selects AES-128/192/256,
// the initialisation vector is one 16-byte block.
std::vector<uint8_t> AesCbcEncrypt(std::span<const uint8_t> plaintext, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv);

// Throws CryptoError when the ciphertext is empty or not a whole number of blocks, or when the
// padding is wrong after decryption (another key, or a corrupt file). Nothing is returned then.
std::vector<uint8_t> AesCbcDecrypt(std::span<const uint8_t> ciphertext, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv);

}  // namespace Engine::Crypto
