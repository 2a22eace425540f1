/*
 * Carries out the tool's file writes and makes text fit for the terminal. A write takes the lock
 * for the target's folder first, keeps it until the bytes are in place, and turns a file error
 * into a failure that names the path.
 */
#include "tool/Output.hpp"

#include "platform/engine/FileSystem.hpp"
#include "tool/Commands.hpp"

namespace Glowdash::Tool {

// The caller has to keep the result in a variable for as long as it writes, since the returned
// object holds the lock. Nothing is returned after the catch because `Fail` throws.
std::optional<Engine::DataFolderLock> LockOutputFolder(const std::filesystem::path& file) {
    try {
        return Engine::DataFolderLock::AcquireIfDataFolder(file.parent_path());
    } catch (const std::exception& e) {
        Fail("cannot write " + file.string() + ": " + e.what());
    }
}

void WriteOutputFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const auto lock = LockOutputFolder(path);
    try {
        Engine::FileSystem::WriteAtomic(path, bytes);
    } catch (const Engine::FileError& e) {
        Fail("cannot write " + path.string() + ": " + e.what());
    }
}

void WriteOutputFile(const std::filesystem::path& path, std::string_view text) {
    WriteOutputFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string Printable(std::string_view text) {
    // Valid UTF-8 is kept, every other byte becomes U+FFFD; control characters become spaces.
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length and the top bits: 0xC3 means two bytes and starts `cp` at
        // 0x03. A stray continuation byte such as 0x80 matches no case, so `len` stays 0 and the
        // byte is replaced.
        std::size_t len = 0;
        uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0)
            len = 2, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0)
            len = 3, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0)
            len = 4, cp = c & 0x07;
        // The length is checked before the loop, so a sequence cut off at the end of the text is
        // never read past it.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Smallest code point allowed for each length. The bytes 0xC0 0xAF decode to 0x2F, below
        // 0x80, so this overlong form is refused.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xef\xbf\xbd";
            // Only one byte is skipped, so what follows a broken lead byte is looked at afresh:
            // 0xE2 followed by `A` gives U+FFFD and then `A`.
            ++i;
        }
    }
    return out;
}

}  // namespace Glowdash::Tool
