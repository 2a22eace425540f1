#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "content/GlobalKey.hpp"
#include "core/Difficulty.hpp"
#include "core/NoteData.hpp"

namespace Kelmora::Data {

// Decrypts an encrypted content file and generates the notes of one difficulty in one call.
// Decryption and parse failures propagate; the callbacks may be empty.
class NoteGeneration {
public:
    using NotesCallback = std::function<void(const NoteList& notes)>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    // With the configured content key.
    static void LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                const NotesCallback& callbackNoteData, const ErrorCallback& errorLog);
    static void LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                const Kelmora::Content::ContentKey& key,
                                const NotesCallback& callbackNoteData, const ErrorCallback& errorLog);
};

}  // namespace Kelmora::Data
