#include "content/CryptoHelper.hpp"

#include <openssl/crypto.h>

#include "platform/crypto/AesCbc.hpp"
#include "platform/crypto/Pbkdf2.hpp"
#include "platform/crypto/Sha256.hpp"

namespace Kelmora::Content {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 16;

// Key then vector, cut from one continuing derivation; wiped when it goes out of scope.
class DerivedKey {
public:
    DerivedKey(std::span<const uint8_t> passwordBytes, std::span<const uint8_t> salt)
        : bytes_(Engine::Crypto::Pbkdf2HmacSha1(passwordBytes, salt, CryptoHelper::kIterations,
                                                kKeyBytes + kIvBytes)) {}
    ~DerivedKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    std::span<const uint8_t> Key() const { return std::span(bytes_).first(kKeyBytes); }
    std::span<const uint8_t> Iv() const { return std::span(bytes_).subspan(kKeyBytes, kIvBytes); }

private:
    std::vector<uint8_t> bytes_;
};

// The pass phrase's digest, wiped when it goes out of scope (also when decryption throws).
class ScopedPassword {
public:
    explicit ScopedPassword(std::string_view passPhrase) : bytes_(CryptoHelper::PasswordBytes(passPhrase)) {}
    ~ScopedPassword() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    ScopedPassword(const ScopedPassword&) = delete;
    ScopedPassword& operator=(const ScopedPassword&) = delete;
    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    std::array<uint8_t, 32> bytes_;
};

}  // namespace

std::array<uint8_t, 32> CryptoHelper::PasswordBytes(std::string_view passPhrase) {
    return Engine::Crypto::Sha256(
        std::span(reinterpret_cast<const uint8_t*>(passPhrase.data()), passPhrase.size()));
}

std::vector<uint8_t> CryptoHelper::AES_Decrypt(std::span<const uint8_t> bytesToBeDecrypted,
                                               std::span<const uint8_t> passwordBytes,
                                               std::span<const uint8_t> salt) {
    const DerivedKey derived(passwordBytes, salt);
    return Engine::Crypto::AesCbcDecrypt(bytesToBeDecrypted, derived.Key(), derived.Iv());
}

std::vector<uint8_t> CryptoHelper::AES_Encrypt(std::span<const uint8_t> plaintext,
                                               std::span<const uint8_t> passwordBytes,
                                               std::span<const uint8_t> salt) {
    const DerivedKey derived(passwordBytes, salt);
    return Engine::Crypto::AesCbcEncrypt(plaintext, derived.Key(), derived.Iv());
}

std::vector<uint8_t> CryptoHelper::DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted,
                                                      const ContentKey& key) {
    const ScopedPassword password(key.passPhrase);
    return AES_Decrypt(bytesToBeDecrypted, password.Bytes(), key.salt);
}

std::vector<uint8_t> CryptoHelper::DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted) {
    return DeCryptContentFile(bytesToBeDecrypted, GlobalKey::GetContentKey());
}

std::vector<uint8_t> CryptoHelper::EnCryptContentFile(std::span<const uint8_t> plaintext,
                                                      const ContentKey& key) {
    const ScopedPassword password(key.passPhrase);
    return AES_Encrypt(plaintext, password.Bytes(), key.salt);
}

}  // namespace Kelmora::Content
