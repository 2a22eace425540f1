#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/Difficulty.hpp"
#include "core/NoteData.hpp"

namespace Kelmora::Data {

// Turns a song's plaintext content into the notes of one difficulty. Every callback may be empty;
// all of them run before GenerateNotes returns.
class INoteGenerator {
public:
    using ProgressCallback = std::function<void(float progress, const NoteList& notes)>;
    using CompleteCallback = std::function<void(const NoteList& notes)>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    virtual ~INoteGenerator() = default;
    virtual void GenerateNotes(std::span<const uint8_t> source, Difficulty difficulty,
                               const ProgressCallback& OnProgress, const CompleteCallback& OnComplete,
                               const ErrorCallback& OnError) = 0;
};

}  // namespace Kelmora::Data
