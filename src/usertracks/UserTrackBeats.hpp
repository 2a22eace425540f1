// Beat grids of own tracks, kept beside the save so the save file keeps the platform serializer's
// format: "user_track_beats.json" in the data folder, one entry per audio file path:
//   {"/music/song.mp3": {"tempo": 123.45, "firstBeat": 0.52, "confidence": 0.8}}
// Written atomically; an unreadable file reads as empty (logged) and is replaced by the next store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Lumenrun {

struct StoredBeatGrid {
    double tempo = 0;      // beats per minute, fractional
    double firstBeat = 0;  // seconds
    double confidence = 0;
};

namespace UserTrackBeats {

inline constexpr const char* FileName = "user_track_beats.json";

// The grid stored for `audioFile`, when there is a usable one (tempo > 0, first beat >= 0).
std::optional<StoredBeatGrid> Find(const std::filesystem::path& dataFolder, const std::string& audioFile);
// Stores (or replaces) the grid of `audioFile`.
void Store(const std::filesystem::path& dataFolder, const std::string& audioFile, const StoredBeatGrid& grid);

}  // namespace UserTrackBeats
}  // namespace Lumenrun
