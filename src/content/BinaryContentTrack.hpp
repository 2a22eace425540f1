/*
 * Holds the result of parsing one track chunk or of merging several.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/BinaryContentEvent.hpp"

namespace Kelmora::Synth::BinaryContent {

struct BinaryContentTrack {
    uint32_t notesPlayed = 0;
    uint64_t totalTime = 0;
    std::vector<uint8_t> programs;
    std::vector<uint8_t> drumPrograms;
    // Shared with the combined track, so a merge changes the sampleTime seen here too.
    std::vector<BinaryContentEventPtr> midiEvents;
    std::optional<std::string> trackName;
    std::optional<std::string> lyricText;
    std::optional<std::string> markerText;
};

}  // namespace Kelmora::Synth::BinaryContent
