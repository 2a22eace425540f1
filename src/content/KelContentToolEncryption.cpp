/*
 * Converts between a folder key in Base64 and the folder name it hides. A password becomes a
 * 16-byte key, which serves the cipher in both directions. The text form of Decrypt runs the byte
 * form and then checks the result, because padding alone does not prove the password: a wrong one
 * can leave valid padding by chance. Its failures are caught, logged and told to the callback,
 * while errors in Encrypt go to the caller.
 */
#include "content/KelContentToolEncryption.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/crypto/AesCbc.hpp"
#include "platform/crypto/Base64.hpp"
#include "platform/engine/Log.hpp"

namespace Kelmora::ContentTool {

namespace {

// Length of the UTF-8 sequence that starts at `s[i]`, 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, values past U+10FFFF and surrogates. E0 80 AF would give 0x2F, which
    // is below 0x800, and ED A0 80 gives the surrogate 0xD800.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    // C1 control characters (U+0080 .. U+009F).
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return n;
}

}  // namespace

bool KelContentToolEncryption::IsPlausibleFolderName(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        // Steps over the whole sequence, since a continuation byte would be refused as a start.
        i += n;
    }
    return true;
}

KelContentToolEncryption::Key KelContentToolEncryption::GetRijndaelManaged(const std::string& secretKey) {
    Key key{};
    // Bytes past the sixteenth have no effect, so passwords that share their first 16 bytes give
    // the same key.
    std::copy_n(secretKey.begin(), std::min(secretKey.size(), key.size()), key.begin());
    return key;
}

std::vector<uint8_t> KelContentToolEncryption::Decrypt(std::span<const uint8_t> encryptedData,
                                                       const Key& key) {
    return Engine::Crypto::AesCbcDecrypt(encryptedData, key, key);
}

std::string KelContentToolEncryption::Decrypt(const std::string& encryptedText, const std::string& key,
                                              const std::function<void(bool)>& result) {
    std::string plain;
    try {
        const std::vector<uint8_t> data = Engine::Crypto::Base64Decode(encryptedText);
        const std::vector<uint8_t> bytes = Decrypt(data, GetRijndaelManaged(key));
        plain.assign(bytes.begin(), bytes.end());
        if (!IsPlausibleFolderName(plain))
            throw std::runtime_error("the key gives an empty name, not UTF-8 or with control characters");
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("Decode Exception: ") + e.what());
        if (result) result(false);
        return {};
    }
    // Stands outside the try block, so an exception thrown by the callback is not taken for a
    // decoding failure and reported a second time.
    if (result) result(true);
    return plain;
}

// Does not check the name, so a text that IsPlausibleFolderName refuses can be encrypted but will
// not decrypt again.
std::string KelContentToolEncryption::Encrypt(const std::string& plainText, const std::string& key) {
    const Key k = GetRijndaelManaged(key);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(plainText.data()),
                                         plainText.size());
    return Engine::Crypto::Base64Encode(Engine::Crypto::AesCbcEncrypt(bytes, k, k));
}

}  // namespace Kelmora::ContentTool
