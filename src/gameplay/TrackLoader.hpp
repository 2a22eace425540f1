// Loading the song of a run: its catalogue record or own-track record, its notes and (own tracks)
// its clip, before the sound engine fetches the audio for playback.
//
// Contract:
// - Exactly one of `finished` and `rejected` is called for each load: a catalogue song answers in
//   the calling frame, an own track on a later frame (its clip loads on a worker thread), unless
//   the host component is disabled or destroyed first.
// - A catalogue song: the record of `songId` in the catalogue with its index, its note map
//   "Maps/" + `MapCSVAssetName` read into notes, the song start reported. Its audio (shipped,
//   cached or downloaded) is located by the audio manager when the sound engine loads it.
//   Rejected: a song not in the catalogue, a missing or unreadable note map, a map without notes.
// - An own track: the record from its save record, the clip from its file, then one note per beat
//   over the clip's length: on the file's stored beat grid (UserTrackBeats) when it has one, else
//   from time 0 at the record's tempo. Rejected: no save record, no audio file name, no tempo, an audio file
//   that does not load, a clip too short for a note.
// - A content-tool song (ContentToolSession's selected entry), on a later frame: its audio
//   ("load track " + address) and then its note file ("load content " + address) through
//   KelContentToolUtils' retrying download; the note file decrypted with the deployment's content
//   key and its notes generated at `Easy`; the record named by the entry, tempo 130, catalogue
//   index -1, and the downloaded clip is the one to play. Rejected: no selected entry, audio that
//   does not download or decode ("load track " + error), a note file that does not download
//   ("load map " + error), or notes that do not read or are none ("read notes error: " + why).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Price.hpp"
#include "core/TrackData.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/engine/Routine.hpp"

namespace Engine {
class Component;
}  // namespace Engine

namespace Lumenrun {

class DataSave;
class GameSettings;

// A song ready for the level: its record with notes, where it stands in the catalogue.
struct LoadedTrack {
    TrackData Track;
    int32_t TrackIndex = -1;
    std::string UnlockReason;
    // An own track's clip (catalogue songs are fetched by the sound engine).
    Engine::AudioClipPtr Clip;
    // `Clip` is also the audio to play (a content-tool song, which has no other source).
    bool PlayClip = false;
};

class TrackLoader {
public:
    using Finished = std::function<void(const LoadedTrack&)>;
    using Rejected = std::function<void(const std::string& error)>;

    // An own track's tint range.
    static constexpr int32_t kUserTrackStartH = 320;
    static constexpr int32_t kUserTrackEndH = 300;

    // Routines run on `host`.
    explicit TrackLoader(Engine::Component& owner) : host(owner) {}

    // A catalogue song or, for a "user..." identifier, an own track.
    void LoadTrack(const std::string& songId, GameSettings& settings, DataSave& save, Finished finished,
                   const Rejected& rejected);
    void LoadUserTrack(const std::string& songId, DataSave& save, Finished finished,
                       const Rejected& rejected);
    // The content tool's selected song.
    void LoadContentTrack(Finished finished, const Rejected& rejected);

    // A content-tool song's tempo.
    static constexpr int32_t kContentTrackBpm = 130;

    // The unlock reason reported to analytics for a price.
    static std::string UnlockReasonFor(const std::optional<Price>& price);
    // An own track's name: the file's last path component up to its first ".".
    static std::string UserTrackName(const std::string& audioFilePath);

private:
    Engine::Routine LoadUserTrackClip(std::string url, std::string audioFile, LoadedTrack loaded,
                                      Finished finished, Rejected rejected);
    Engine::Routine LoadContentTrackFiles(std::string name, std::string urlSong, std::string urlContent,
                                          Finished finished, Rejected rejected);

    Engine::Component& host;
};

}  // namespace Lumenrun
