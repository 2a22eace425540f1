// The content tool's folder-key scheme: AES-128-CBC with PKCS#7 padding whose key and
// initialisation vector are the same 16 bytes, the UTF-8 bytes of a password cut to 16 bytes or
// filled up with zero bytes. The server's data depends on this scheme, so it stays as it is; the
// password and the folder key are deployment settings and are never logged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Kelmora::ContentTool {

class KelContentToolEncryption {
public:
    using Key = std::array<uint8_t, 16>;

    // Base64 text and password in, plain text out. `result` is told once: true with the plain
    // text, or false with an empty text when the input is not Base64, does not decrypt, or the
    // plain text is empty, not UTF-8 or holds a control character (all of these are a wrong key).
    // A failure logs the warning "Decode Exception: " and the reason, never the values.
    static std::string Decrypt(const std::string& encryptedText, const std::string& key,
                               const std::function<void(bool)>& result);
    // The inverse for authors (`glowdash-tool content serve --folder-key-password`).
    static std::string Encrypt(const std::string& plainText, const std::string& key);

    // The key and vector of a password.
    static Key GetRijndaelManaged(const std::string& secretKey);
    // Decrypts bytes; throws Engine::Crypto::CryptoError.
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> encryptedData, const Key& key);

    // Not empty, valid UTF-8, no control characters.
    static bool IsPlausibleFolderName(std::string_view text);
};

}  // namespace Kelmora::ContentTool
