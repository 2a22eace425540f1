/*
 * Gives the content subcommands one way to take a key, read a file and word their failures. The
 * options are declared while the command line is being set up and resolved only inside a callback,
 * once parsing has filled them in. Errors from the file, key and cipher code are caught here and
 * rethrown as the tool's Failure.
 */
#include "tool/ContentInput.hpp"

#include <iostream>

#include "content/CryptoHelper.hpp"
#include "platform/crypto/CryptoError.hpp"
#include "platform/engine/FileSystem.hpp"
#include "tool/Commands.hpp"

namespace Glowdash::Tool {

void ContentKeyOptions::AddTo(CLI::App& command) {
    passPhraseOption =
        command.add_option("--pass-phrase", passPhrase, "content pass phrase (default: configured)");
    saltOption = command.add_option("--salt", saltHex, "content salt, 16 hex digits (default: configured)");
    // Each option requires the other, so giving just one is a parse error and no callback runs.
    passPhraseOption->needs(saltOption);
    saltOption->needs(passPhraseOption);
}

// Meant to be called once per run: the option count stays above zero after the phrase is wiped, so
// a second call would take the same branch without its phrase.
Kelmora::Content::ContentKey ContentKeyOptions::Resolve() const {
    try {
        if (passPhraseOption != nullptr && passPhraseOption->count() > 0) {
            std::cerr
                << "glowdash-tool: warning: a pass phrase on the command line is visible to other users "
                   "(in the process list); prefer GLOWDASH_CONTENT_PASS_PHRASE and "
                   "GLOWDASH_CONTENT_SALT_HEX\n";
            // Failure is not a ContentKeyError, so this passes the handler below unchanged.
            if (passPhrase.empty()) Fail("content pass phrase is empty");
            Kelmora::Content::ContentKey key{passPhrase, Kelmora::Content::ParseContentSalt(saltHex)};
            Kelmora::Content::WipeSecret(passPhrase);  // the key holds the only copy now
            return key;
        }
        return Kelmora::Content::GlobalKey::GetContentKey();
    } catch (const Kelmora::Content::ContentKeyError& e) {
        Fail(e.what());
    }
}

std::vector<uint8_t> ReadInputFile(const std::string& path, uint64_t maxBytes) {
    try {
        return Engine::FileSystem::ReadBytes(path, maxBytes);
    } catch (const Engine::FileError& e) {
        Fail("cannot read " + path + ": " + e.what());
    }
}

std::vector<uint8_t> ReadContentFile(const std::string& path, bool encrypted, const ContentKeyOptions& key) {
    auto bytes = ReadInputFile(path);
    if (!encrypted) return bytes;
    // Resolved only for encrypted input, so plain files can be read with no key configured.
    const auto contentKey = key.Resolve();
    try {
        return Kelmora::Content::CryptoHelper::DeCryptContentFile(bytes, contentKey);
    } catch (const Engine::Crypto::CryptoError& e) {
        Fail(std::string("content decryption failed: ") + e.what());
    }
}

void FailMidiLoad(const std::string& inner) {
    Fail("Midi Failed to Load!: " + inner);
}

}  // namespace Glowdash::Tool
