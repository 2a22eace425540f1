#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Complexity.hpp"
#include "core/NoteData.hpp"
#include "core/Price.hpp"

namespace Lumenrun {

// One song of the catalogue, of the player's own tracks or of the content tool.
struct TrackData {
    // Display name; "title;artist" is shown on two lines.
    std::string Name;
    // Position in the catalogue, from 1 once loaded; 0 for songs outside it.
    int32_t Index = 0;
    bool MostPlayed = false;
    bool IsTutorial = false;
    std::string SongId;
    int32_t BPM = 0;
    std::string DirectUrl;
    std::optional<Lumenrun::Price> Price;
    // Name of the built-in audio under "mp3/"; empty when the audio is downloaded.
    std::string MainThemAssetName;
    // Name of the built-in note map under "Maps/".
    std::string MapCSVAssetName;
    Kelmora::Data::NoteList NotesData;
    // Per-song list; the level generator does not use it.
    std::vector<Lumenrun::Complexity> Complexity;
    int32_t StartH = 320;
    int32_t EndH = 50;

    TrackData() = default;
    // A copy for a run: a new price and new lists holding the source's note records, so that
    // replacing or adding notes in the copy leaves the source untouched.
    TrackData(const TrackData& data) = default;
    TrackData& operator=(const TrackData& data) = default;
    TrackData(TrackData&&) = default;
    TrackData& operator=(TrackData&&) = default;
};

}  // namespace Lumenrun
