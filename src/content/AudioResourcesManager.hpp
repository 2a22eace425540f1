// The audio of a song as an engine clip: shipped with the game, cached on the device, or
// downloaded from the song's address (and then cached).
//
// Contract:
// - `GetAudioClip` decides where the song's audio is (`TrackDataState`), logs the state's name
//   and loads the clip in a routine on `context`: exactly one of `err` (error text) and `ok`
//   (the clip) is called, on a later frame, unless that component is disabled or destroyed first.
// - Shipped audio is the audio resource "mp3/" + `MainThemAssetName` among the built-in assets,
//   loaded through its absolute "file://" address; it never touches the song cache.
// - The song cache is the folder "tracks" of the persistent data folder, one file per song: its
//   identifier + ".mp3". A download that succeeds is written there atomically after `ok` has
//   returned (a crash never leaves a truncated file that later loads as cached); a failed one
//   writes nothing. An identifier that is not a safe file name (`IsSafeSongId`) is downloaded
//   every time and never cached.
// - Downloads send `SignalTrackDownload` on the context's bus: START, then FAIL before `err` or
//   SUCCESS before `ok` (reported as "get_mp3_start", "get_mp3_fail", "get_mp3_success" while a
//   FirebaseManager lives). Download addresses come from the catalogue, which may have been
//   fetched: they are refused unless http or https.
// - A user track ("user...") is the file named by its save record, always loaded from the device.
// - Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/Routine.hpp"

namespace Engine {
class Component;
class Context;
class Services;
}  // namespace Engine

namespace Lumenrun {

class ContentPack;
class GameSettings;

class AudioResourcesManager {
public:
    enum class TrackDataState : int32_t { ON_DISK = 0, IN_STR_ASS = 1, ON_SERVER = 2 };

    using ErrorCallback = std::function<void(const std::string& error)>;
    using ClipCallback = std::function<void(const Engine::AudioClipPtr& clip)>;
    using ProgressCallback = std::function<void(float progress)>;

    // The current engine context's instance, made on first use.
    static AudioResourcesManager& Instance();

    // `progress`, when given, receives values from 0 to 1 while the clip loads.
    void GetAudioClip(Engine::Component& context, const std::string& songId, ErrorCallback err,
                      ClipCallback ok, ProgressCallback progress = {});

    // Not empty, and without "/", "\\", ".." or a control character.
    static bool IsSafeSongId(std::string_view songId);
    // The file:// address of a local path.
    static std::string FileUri(const std::filesystem::path& path);

private:
    friend class Engine::Services;
    AudioResourcesManager();

    // The registered settings, taken again whenever the registry holds other ones.
    const GameSettings& Settings();
    // The local file of a song's audio: a user track's file from the save data, else its cache
    // file (the "tracks" folder is created when missing); none when the song cannot be cached.
    std::optional<std::filesystem::path> GetSongMp3Filename(const Engine::Context& context,
                                                            const std::string& songId);
    static TrackDataState GetTrackDataState(const std::string& songId, const ContentPack* pack,
                                            const std::optional<std::filesystem::path>& localFile);
    static Engine::Routine LoadAudioClip(Engine::Context& context, std::string urlOrFile,
                                         ErrorCallback responseErr, ClipCallback responseOk,
                                         std::optional<std::filesystem::path> cacheFilename,
                                         ProgressCallback progress, bool remoteOnly);
    static Engine::Routine FailLater(ErrorCallback responseErr, std::string error);

    std::shared_ptr<GameSettings> settings;
};

}  // namespace Lumenrun
