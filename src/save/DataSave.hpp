#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "save/OrderedMap.hpp"

namespace Lumenrun {

// The saved result of one song.
struct TrackSave {
    // The map key for every record the game makes; a file may hold a null (none) or an empty one.
    std::optional<std::string> SongId;
    int32_t StarsCount = 0;
    int64_t Score = 0;

    bool IsLevelComplete() const { return StarsCount > 0; }
    // True for the identifiers of the player's own tracks ("user_0", ...).
    static bool IsUserTrack(std::string_view songId) { return songId.starts_with("user"); }

    bool operator==(const TrackSave&) const = default;
};

struct ContentTrackSave : TrackSave {
    bool IsOpened = false;
    std::optional<std::string> FilePath;

    bool operator==(const ContentTrackSave&) const = default;
};

struct UserTrackSave : TrackSave {
    int32_t BPM = 0;
    std::optional<std::string> AudioFilePath;

    bool operator==(const UserTrackSave&) const = default;
};

// All of the player's progress; written to and read from the save file by DataSaver.
class DataSave {
public:
    std::optional<std::string> LastPlayedSongId;
    int32_t SkinIndex = 0;
    std::vector<int32_t> PurchasedSkins;
    int32_t Orbs = 0;
    OrderedMap<UserTrackSave> UserTracks;
    std::optional<OrderedMap<ContentTrackSave>> ContentTracks;

    // Sum of the catalogue records' scores (own tracks do not count).
    int64_t TotalScore() const;

    // Adds the record "user_<n>" (n = own tracks so far) and returns its identifier.
    std::string AddUserTrackSave(const std::string& filename, int32_t bpm);
    // Throws std::out_of_range "not found user track with songId <id>" when there is none.
    UserTrackSave& GetUserTrackSave(const std::string& songId);
    // The record of a catalogue song, created (and the map with it) on first request.
    ContentTrackSave& GetContentTrackSave(const std::string& songId);

    bool operator==(const DataSave&) const = default;
};

}  // namespace Lumenrun
