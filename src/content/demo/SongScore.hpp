#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Lumenrun::Demo {

// One sounding note of a song, in seconds.
struct ScoreNote {
    double start = 0;
    double length = 0;
    uint8_t channel = 0;
    uint8_t pitch = 0;
    uint8_t velocity = 0;
    // The channel's program at the note's start.
    uint8_t program = 0;
};

// What the synthesizer plays from a demo song's MIDI file. Timed with the file's first tempo (as
// the note generator times the chart), notes sorted by start time. The chart channels (15 and 16,
// 0-based 14 and 15) are left out: they carry the tiles and pick-ups, not music.
struct Score {
    static constexpr uint8_t kPickupChannel = 14;
    static constexpr uint8_t kTileChannel = 15;
    static constexpr uint8_t kDrumChannel = 9;

    double bpm = 120;
    // End of the last note.
    double seconds = 0;
    std::vector<ScoreNote> notes;

    // Throws Kelmora::Synth::BinaryContent::MidiLoadError for a file that does not parse.
    static Score FromMidi(std::span<const uint8_t> midi);
};

}  // namespace Lumenrun::Demo
