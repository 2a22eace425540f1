/*
 * Turns a pass phrase and salt into AES key material and runs content bytes through AES-CBC with
 * it. The content file overloads feed one another: without a key the configured one is fetched, a
 * ContentKey becomes a DerivedKey, and the DerivedKey overloads make the cipher call. AES_Decrypt
 * and AES_Encrypt take password bytes as given, without hashing a pass phrase first. For many
 * files, build one DerivedKey and pass it, since the other overloads derive again on each call.
 */
#include "content/CryptoHelper.hpp"

#include <openssl/crypto.h>

#include "platform/crypto/AesCbc.hpp"
#include "platform/crypto/Pbkdf2.hpp"
#include "platform/crypto/Sha256.hpp"

namespace Kelmora::Content {
namespace {

// A 32-byte key selects AES-256, and CBC needs a vector as long as the 16-byte AES block.
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 16;

// The pass phrase's digest, wiped when it goes out of scope (also when decryption throws).
class ScopedPassword {
public:
    explicit ScopedPassword(std::string_view passPhrase) : bytes_(CryptoHelper::PasswordBytes(passPhrase)) {}
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about
    // to die.
    ~ScopedPassword() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    ScopedPassword(const ScopedPassword&) = delete;
    ScopedPassword& operator=(const ScopedPassword&) = delete;
    // The view points into this object's array and is valid only while the object lives.
    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    std::array<uint8_t, 32> bytes_;
};

}  // namespace

// Asks for 48 bytes in one run: bytes 0 to 31 serve as the key, 32 to 47 as the vector. The same
// password and salt give the same pair each time, which is how decryption recovers what encryption
// used.
CryptoHelper::DerivedKey::DerivedKey(std::span<const uint8_t> passwordBytes, std::span<const uint8_t> salt)
    : bytes_(Engine::Crypto::Pbkdf2HmacSha1(passwordBytes, salt, kIterations, kKeyBytes + kIvBytes)) {}

// The temporary digest lives until the delegated constructor has returned, so the span into it
// stays valid during the derivation and the digest is wiped right after.
CryptoHelper::DerivedKey::DerivedKey(const ContentKey& key)
    : DerivedKey(ScopedPassword(key.passPhrase).Bytes(), key.salt) {}

CryptoHelper::DerivedKey::~DerivedKey() {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

// Like Iv, returns a view into bytes_ that must not outlive this DerivedKey.
std::span<const uint8_t> CryptoHelper::DerivedKey::Key() const {
    return std::span(bytes_).first(kKeyBytes);
}

std::span<const uint8_t> CryptoHelper::DerivedKey::Iv() const {
    return std::span(bytes_).subspan(kKeyBytes, kIvBytes);
}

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
    // The temporary DerivedKey lasts through the whole call and is wiped at the end of the
    // statement.
    return DeCryptContentFile(bytesToBeDecrypted, DerivedKey(key));
}

std::vector<uint8_t> CryptoHelper::DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted,
                                                      const DerivedKey& key) {
    return Engine::Crypto::AesCbcDecrypt(bytesToBeDecrypted, key.Key(), key.Iv());
}

// Looks the key up afresh on each call, so a ContentKeyError can reach the caller as well as a
// decryption failure.
std::vector<uint8_t> CryptoHelper::DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted) {
    return DeCryptContentFile(bytesToBeDecrypted, GlobalKey::GetContentKey());
}

std::vector<uint8_t> CryptoHelper::EnCryptContentFile(std::span<const uint8_t> plaintext,
                                                      const ContentKey& key) {
    return EnCryptContentFile(plaintext, DerivedKey(key));
}

std::vector<uint8_t> CryptoHelper::EnCryptContentFile(std::span<const uint8_t> plaintext,
                                                      const DerivedKey& key) {
    return Engine::Crypto::AesCbcEncrypt(plaintext, key.Key(), key.Iv());
}

}  // namespace Kelmora::Content
