/*
 * Encrypts and decrypts whole buffers with AES-CBC through OpenSSL's EVP interface. Both public
 * functions share one routine, which validates the sizes, sets up a context, processes the data
 * and trims the output to the bytes written. Failures surface as CryptoError.
 */
#include "platform/crypto/AesCbc.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "platform/crypto/CryptoError.hpp"

namespace Engine::Crypto {
namespace {

constexpr std::size_t kBlock = 16;

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

const EVP_CIPHER* CipherFor(std::size_t keySize) {
    switch (keySize) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw CryptoError("AES key must be 16, 24 or 32 bytes");
    }
}

std::vector<uint8_t> Run(std::span<const uint8_t> input, std::span<const uint8_t> key,
                         std::span<const uint8_t> iv, bool encrypt) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    if (iv.size() != kBlock) throw CryptoError("AES initialisation vector must be 16 bytes");
    // EVP takes and reports lengths as int, and the output may be one block longer than the input.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - kBlock) throw CryptoError("AES input too long");

    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("AES context allocation failed");
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        throw CryptoError("AES initialisation failed");
    }
    // Padding always adds 1 to 16 bytes when encrypting, so 16 bytes of input become 32 and 20
    // also become 32. The spare block covers both directions.
    std::vector<uint8_t> out(input.size() + kBlock);
    int written = 0;
    int finalWritten = 0;
    // The final call must follow the update, writing after its output. When decrypting, the update
    // holds back the last block until the final call has checked and removed its padding: 32 bytes
    // with 5 of padding give 16, then 11.
    const bool ok = EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                                     static_cast<int>(input.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) == 1;
    if (!ok) {
        // Leave no plaintext behind in the freed buffer.
        OPENSSL_cleanse(out.data(), out.size());
        throw CryptoError(encrypt ? "AES encryption failed" : "Padding is invalid and cannot be removed.");
    }
    out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
    return out;
}

}  // namespace

std::vector<uint8_t> AesCbcEncrypt(std::span<const uint8_t> plaintext, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv) {
    return Run(plaintext, key, iv, true);
}

std::vector<uint8_t> AesCbcDecrypt(std::span<const uint8_t> ciphertext, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv) {
    // Padded ciphertext has at least one block, even for empty plaintext, so an empty input cannot
    // be valid.
    if (ciphertext.empty() || ciphertext.size() % kBlock != 0) {
        throw CryptoError("The input data is not a complete block.");
    }
    return Run(ciphertext, key, iv, false);
}

}  // namespace Engine::Crypto
