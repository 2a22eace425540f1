#include "platform/crypto/Pbkdf2.hpp"

#include <openssl/evp.h>

#include <climits>

#include "platform/crypto/CryptoError.hpp"

namespace Engine::Crypto {

std::vector<uint8_t> Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                    int iterations, std::size_t length) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX) {
        throw CryptoError("PBKDF2 input too long");
    }
    std::vector<uint8_t> out(length);
    // OpenSSL reads nothing through a null pointer when the length is 0, but insists on non-null.
    static constexpr uint8_t kEmpty = 0;
    const char* pass = password.empty() ? reinterpret_cast<const char*>(&kEmpty)
                                        : reinterpret_cast<const char*>(password.data());
    const uint8_t* saltData = salt.empty() ? &kEmpty : salt.data();
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), saltData, static_cast<int>(salt.size()),
                          iterations, EVP_sha1(), static_cast<int>(length), out.data()) != 1) {
        throw CryptoError("PBKDF2 failed");
    }
    return out;
}

}  // namespace Engine::Crypto
