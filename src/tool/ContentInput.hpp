#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "content/GlobalKey.hpp"
#include "platform/engine/FileSystem.hpp"

// Shared by the content subcommands: the key options and reading a (possibly encrypted) file.
namespace Glowdash::Tool {

struct ContentKeyOptions {
    // Wiped once Resolve has made the key of it.
    mutable std::string passPhrase;
    std::string saltHex;
    CLI::Option* passPhraseOption = nullptr;
    CLI::Option* saltOption = nullptr;

    // Adds --pass-phrase TEXT and --salt HEX (given together, or neither).
    void AddTo(CLI::App& command);
    // The key from the options when given, else the configured one; fails the tool on errors.
    Kelmora::Content::ContentKey Resolve() const;
};

// The file's bytes; fails the tool when it cannot be read (not a regular file, over `maxBytes`).
std::vector<uint8_t> ReadInputFile(const std::string& path,
                                   uint64_t maxBytes = Engine::FileSystem::Limits::Default);

// The plaintext of a content file: decrypted with the key when `encrypted`, else the bytes as read.
std::vector<uint8_t> ReadContentFile(const std::string& path, bool encrypted, const ContentKeyOptions& key);

// Fails the tool with "Midi Failed to Load!" and the inner message on one line.
[[noreturn]] void FailMidiLoad(const std::string& inner);

}  // namespace Glowdash::Tool
