/*
 * Holds the timing and layout fields that loadStream takes from the file header, with defaults for
 * a header not yet filled.
 */
#pragma once

#include <cstdint>

#include "content/BinaryContentHelper.hpp"

namespace Kelmora::Synth::BinaryContent {

struct BinaryContentHeader {
    // The parser stores 0 to 32767 here. Zero is possible, so test for it before dividing, as
    // ContentNoteGenerator does.
    int32_t deltaTicksPerQuarterNote = 0;
    BinaryContent::MidiFormat MidiFormat = BinaryContent::MidiFormat::SingleTrack;
    BinaryContent::MidiTimeFormat TimeFormat = BinaryContent::MidiTimeFormat::TicksPerBeat;

    // 0, 1 and 2 select the format; any other value leaves it unchanged.
    void setMidiFormat(int32_t format) {
        switch (format) {
            case 0:
                MidiFormat = BinaryContent::MidiFormat::SingleTrack;
                break;
            case 1:
                MidiFormat = BinaryContent::MidiFormat::MultiTrack;
                break;
            case 2:
                MidiFormat = BinaryContent::MidiFormat::MultiSong;
                break;
            default:
                break;
        }
    }
};

}  // namespace Kelmora::Synth::BinaryContent
