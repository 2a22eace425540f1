#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/GlobalKey.hpp"

namespace Kelmora::Content {

// Content file encryption: AES-256-CBC with PKCS#7 padding, key and initialisation vector derived
// with PBKDF2-HMAC-SHA1 (1,000 iterations) from the SHA-256 of the pass phrase and the salt.
// Decryption failures throw Engine::Crypto::CryptoError and return no plaintext.
class CryptoHelper {
public:
    static constexpr int kIterations = 1000;

    // With the configured key (GlobalKey).
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted);
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted,
                                                   const ContentKey& key);
    static std::vector<uint8_t> EnCryptContentFile(std::span<const uint8_t> plaintext, const ContentKey& key);

    static std::vector<uint8_t> AES_Decrypt(std::span<const uint8_t> bytesToBeDecrypted,
                                            std::span<const uint8_t> passwordBytes,
                                            std::span<const uint8_t> salt);
    static std::vector<uint8_t> AES_Encrypt(std::span<const uint8_t> plaintext,
                                            std::span<const uint8_t> passwordBytes,
                                            std::span<const uint8_t> salt);

    // SHA-256 of the pass phrase's UTF-8 bytes.
    static std::array<uint8_t, 32> PasswordBytes(std::string_view passPhrase);
};

}  // namespace Kelmora::Content
