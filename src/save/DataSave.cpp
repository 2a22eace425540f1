/*
 * Sums scores and finds or creates track records in the two maps of a DataSave. The getters return
 * references into those maps, so edits through them change the save itself; a missing user track
 * is an error, while a missing catalogue track is created.
 */
#include "save/DataSave.hpp"

#include <stdexcept>

#include "platform/engine/Log.hpp"

namespace Lumenrun {

int64_t DataSave::TotalScore() const {
    int64_t total = 0;
    if (ContentTracks) {
        for (const auto& [id, track] : *ContentTracks) total += track.Score;
    }
    return total;
}

std::string DataSave::AddUserTrackSave(const std::string& filename, int32_t bpm) {
    size_t index = UserTracks.size();
    // The number is the current map size: with two records the new id is user_2, and if that key
    // is taken Add fails.
    std::string id = "user_" + std::to_string(index);
    UserTrackSave track;
    track.SongId = id;
    track.BPM = bpm;
    track.AudioFilePath = filename;
    if (!UserTracks.Add(id, std::move(track))) {
        throw std::invalid_argument("An item with the same key has already been added. Key: " + id);
    }
    Engine::Log::Info("user track index : " + std::to_string(index));
    return id;
}

UserTrackSave& DataSave::GetUserTrackSave(const std::string& songId) {
    UserTrackSave* track = UserTracks.Find(songId);
    if (!track) throw std::out_of_range("not found user track with songId " + songId);
    return *track;
}

ContentTrackSave& DataSave::GetContentTrackSave(const std::string& songId) {
    if (!ContentTracks) ContentTracks.emplace();
    if (ContentTrackSave* track = ContentTracks->Find(songId)) return *track;
    ContentTrackSave track;
    track.SongId = songId;
    ContentTracks->Add(songId, std::move(track));
    // Looked up again because the local record was moved into the map.
    return *ContentTracks->Find(songId);
}

}  // namespace Lumenrun
