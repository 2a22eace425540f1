#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "content/BinaryContentHelper.hpp"

namespace Kelmora::Synth::BinaryContent {

// One slot of an event's parameters: empty, a byte, an unsigned 32-bit number, a double, a text
// or a byte array.
using EventParameter =
    std::variant<std::monostate, uint8_t, uint32_t, double, std::string, std::vector<uint8_t>>;

// One event of a track. Shared by identity between a track's list and the combined list.
struct BinaryContentEvent {
    uint32_t sampleTime = 0;
    uint32_t deltaTime = 0;
    uint64_t deltaTimeFromStart = 0;
    MidiMetaEvent midiMetaEvent = MidiMetaEvent::None;
    MidiChannelEvent midiChannelEvent = MidiChannelEvent::None;
    std::array<EventParameter, 5> Parameters{};
    uint8_t parameter1 = 0;
    uint8_t parameter2 = 0;
    uint8_t channel = 0;

    bool isChannelEvent() const { return midiMetaEvent == MidiMetaEvent::None; }
};

using BinaryContentEventPtr = std::shared_ptr<BinaryContentEvent>;

}  // namespace Kelmora::Synth::BinaryContent
