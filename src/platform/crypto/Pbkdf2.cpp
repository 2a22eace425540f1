#include "platform/crypto/Pbkdf2.hpp"

// PBKDF2 runs thousands of HMAC rounds; OpenSSL's EVP layer allocates and copies contexts in every
// round, which costs several times the hashing itself. The SHA-1 state functions work on a state
// on the stack, so the precomputed inner and outer states are plain copies. They are marked
// deprecated in OpenSSL 3 but remain part of libcrypto.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/crypto/CryptoError.hpp"

namespace Engine::Crypto {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kDigestBytes = SHA_DIGEST_LENGTH;
using Digest = std::array<uint8_t, kDigestBytes>;

// HMAC-SHA1 with the key's inner and outer states computed once.
class HmacSha1 {
public:
    explicit HmacSha1(std::span<const uint8_t> key) {
        std::array<uint8_t, kBlockBytes> block{};
        if (key.size() > kBlockBytes) {
            SHA1(key.data(), key.size(), block.data());
        } else if (!key.empty()) {
            std::copy(key.begin(), key.end(), block.begin());
        }
        std::array<uint8_t, kBlockBytes> pad{};
        for (std::size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x36;
        SHA1_Init(&inner_);
        SHA1_Update(&inner_, pad.data(), pad.size());
        for (std::size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x5C;
        SHA1_Init(&outer_);
        SHA1_Update(&outer_, pad.data(), pad.size());
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~HmacSha1() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    void Mac(std::span<const uint8_t> first, std::span<const uint8_t> second, Digest& out) const {
        SHA_CTX ctx = inner_;
        if (!first.empty()) SHA1_Update(&ctx, first.data(), first.size());
        if (!second.empty()) SHA1_Update(&ctx, second.data(), second.size());
        SHA1_Final(out.data(), &ctx);
        ctx = outer_;
        SHA1_Update(&ctx, out.data(), out.size());
        SHA1_Final(out.data(), &ctx);
    }

private:
    SHA_CTX inner_{};
    SHA_CTX outer_{};
};

}  // namespace

std::vector<uint8_t> Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                    int iterations, std::size_t length) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    if (length > static_cast<std::size_t>(INT_MAX)) throw CryptoError("PBKDF2 output too long");
    const HmacSha1 hmac(password);
    std::vector<uint8_t> out;
    out.reserve(length);
    Digest u{};
    Digest t{};
    for (uint32_t block = 1; out.size() < length; ++block) {
        const std::array<uint8_t, 4> index{static_cast<uint8_t>(block >> 24),
                                           static_cast<uint8_t>(block >> 16),
                                           static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
        hmac.Mac(salt, index, u);
        t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.Mac(u, {}, u);
            for (std::size_t k = 0; k < kDigestBytes; ++k) t[k] ^= u[k];
        }
        const std::size_t take = std::min(kDigestBytes, length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    return out;
}

}  // namespace Engine::Crypto
