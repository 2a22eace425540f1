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

    // The AES key and initialisation vector of one content key, derived once (the derivation is
    // the costly part) for any number of files; wiped when it goes out of scope.
    class DerivedKey {
    public:
        explicit DerivedKey(const ContentKey& key);
        DerivedKey(std::span<const uint8_t> passwordBytes, std::span<const uint8_t> salt);
        ~DerivedKey();
        DerivedKey(const DerivedKey&) = delete;
        DerivedKey& operator=(const DerivedKey&) = delete;

        std::span<const uint8_t> Key() const;
        std::span<const uint8_t> Iv() const;

    private:
        std::vector<uint8_t> bytes_;  // key then vector, cut from one continuing derivation
    };

    // With the configured key (GlobalKey).
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted);
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted,
                                                   const ContentKey& key);
    static std::vector<uint8_t> EnCryptContentFile(std::span<const uint8_t> plaintext, const ContentKey& key);
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted,
                                                   const DerivedKey& key);
    static std::vector<uint8_t> EnCryptContentFile(std::span<const uint8_t> plaintext, const DerivedKey& key);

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
