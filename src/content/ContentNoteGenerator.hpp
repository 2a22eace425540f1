#pragma once

#include <array>

#include "content/INoteGenerator.hpp"

namespace Kelmora::Data {

// Notes from a content file: each difficulty owns a band of note numbers, the pitch within the
// band chooses the lane, note-ons pair with note-offs last-in-first-out per note number.
class ContentNoteGenerator : public INoteGenerator {
public:
    static constexpr std::array<uint8_t, 5> lowestNotes{60, 72, 84, 96, 120};
    static constexpr std::array<uint8_t, 5> highestNotes{64, 76, 88, 102, 124};
    // Notes of this many ticks or fewer get no duration.
    static constexpr uint64_t kMaxTapTicks = 86;

    // The first difficulty whose band holds the note; Easy outside every band.
    static Difficulty GetSuitableDifficulty(uint8_t note);

    // Parse failures (Kelmora::Synth::BinaryContent::MidiLoadError) propagate; no callback runs then.
    void GenerateNotes(std::span<const uint8_t> source, Difficulty difficulty,
                       const ProgressCallback& OnProgress, const CompleteCallback& OnComplete,
                       const ErrorCallback& OnError) override;
};

}  // namespace Kelmora::Data
