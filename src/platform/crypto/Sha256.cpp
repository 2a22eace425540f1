/*
 * Hashes a buffer in one call through OpenSSL's EVP interface.
 */
#include "platform/crypto/Sha256.hpp"

#include <openssl/evp.h>

#include "platform/crypto/CryptoError.hpp"

namespace Engine::Crypto {

Sha256Digest Sha256(std::span<const uint8_t> data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // The reported length must also fill the digest, so a partial result is never returned.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        throw CryptoError("SHA-256 failed");
    }
    return digest;
}

}  // namespace Engine::Crypto
