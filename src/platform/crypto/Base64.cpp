/*
 * Converts between bytes and Base64 text with OpenSSL's block functions, adding the strict input
 * checks and the padding arithmetic that those leave to the caller.
 */
#include "platform/crypto/Base64.hpp"

#include <openssl/evp.h>

#include <climits>

#include "platform/crypto/CryptoError.hpp"

namespace Engine::Crypto {

std::string Base64Encode(std::span<const uint8_t> data) {
    // Keeps the encoded length, four characters per three bytes, within the int that OpenSSL
    // returns.
    if (data.size() > static_cast<std::size_t>(INT_MAX) / 4 * 3) throw CryptoError("Base64 input too long");
    // Rounds up to whole groups: 5 bytes give 8 characters. EVP_EncodeBlock also writes a closing
    // zero, which lands on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                        static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw CryptoError("Invalid Base64 length");
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw CryptoError("Base64 input too long");
    // EVP_DecodeBlock tolerates surrounding whitespace, so each character is checked first. "AB=C"
    // and "A===" are both refused for misplaced padding.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        // "=" only as the last one or two characters.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alphabet && !padding) throw CryptoError("Invalid Base64 character");
    }
    std::vector<uint8_t> out(text.size() / 4 * 3);
    const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0) throw CryptoError("Invalid Base64 text");
    // "TQ==" decodes to 3 bytes with a padCount of 2, leaving 1.
    std::size_t padCount = 0;
    if (!text.empty() && text.back() == '=') ++padCount;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padCount;
    // EVP_DecodeBlock keeps the bytes that the padding stands for; drop them.
    out.resize(static_cast<std::size_t>(written) - padCount);
    return out;
}

}  // namespace Engine::Crypto
