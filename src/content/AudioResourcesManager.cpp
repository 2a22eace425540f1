/*
 * Finds where a song's audio is and loads it as a clip through one shared coroutine. GetAudioClip
 * first works out a local file name, then classifies the song as shipped, on disk or on the
 * server, and starts LoadAudioClip with the matching address and cache file. Failures found before
 * loading go through FailLater, so callers get errors from a routine in every case. The settings
 * supply both the song catalogue and the path of the save data.
 */
#include "content/AudioResourcesManager.hpp"

#include <utility>

#include "core/ContentPack.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Signals.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"

namespace Lumenrun {

namespace fs = std::filesystem;
using Engine::Log;

namespace {

constexpr const char* kTracksFolder = "tracks";
constexpr const char* kCacheExtension = ".mp3";
constexpr const char* kUserPrefix = "user";

// A plain prefix test: "user", "user7" and "username" all count as user tracks, so catalogue
// identifiers should not begin that way.
bool IsUserTrack(std::string_view songId) {
    return songId.starts_with(kUserPrefix);
}

// The identifier with control characters shown as "?", for the log.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

AudioResourcesManager::AudioResourcesManager() : settings(Common::InstanceBox::Get<GameSettings>()) {}

AudioResourcesManager& AudioResourcesManager::Instance() {
    return Engine::Context::Current().Services().GetOrCreate<AudioResourcesManager>();
}

// A registry that holds no settings leaves the current ones in place; defaults are made only when
// there have been none at all. The reference returned is good until a later call swaps the object.
const GameSettings& AudioResourcesManager::Settings() {
    if (auto registered = Common::InstanceBox::Get<GameSettings>(); registered && registered != settings)
        settings = std::move(registered);
    if (!settings) settings = std::make_shared<GameSettings>();
    return *settings;
}

// Two dots are refused anywhere, so "a..b" fails while "song.1" passes.
bool AudioResourcesManager::IsSafeSongId(std::string_view songId) {
    if (songId.empty() || songId.find("..") != std::string_view::npos) return false;
    for (const char c : songId) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and fall below 0x20; the
        // cast keeps names with non-ASCII letters acceptable.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string AudioResourcesManager::FileUri(const fs::path& path) {
    return Engine::WebRequest::FileAddress(path);
}

// An empty result is not an error by itself. For a catalogue song it means playing without a
// cache; for a user track it means there is nothing to load, which GetAudioClip reports.
std::optional<fs::path> AudioResourcesManager::GetSongMp3Filename(const Engine::Context& context,
                                                                  const std::string& songId) {
    if (IsUserTrack(songId)) {
        Log::Info("GetSongMp3Filename for user track");
        const auto save = DataSaver::Instance().Load<DataSave>(Settings().PathSaves);
        const auto& file = save->GetUserTrackSave(songId).AudioFilePath;
        if (!file) return std::nullopt;
        return fs::path(*file);
    }
    if (!IsSafeSongId(songId)) {
        Log::Warning("Song id is not a file name, its audio is not cached: " + Printable(songId));
        return std::nullopt;
    }
    const fs::path folder = context.DataFolder() / kTracksFolder;
    // A folder that cannot be created costs only the caching: the song can still be downloaded or
    // loaded from the built-in assets.
    try {
        Engine::FileSystem::CreateFolder(folder);
    } catch (const Engine::FileError& e) {
        Log::Warning(std::string("Song cache unavailable: ") + e.what());
        return std::nullopt;
    }
    return folder / (songId + kCacheExtension);
}

// The order sets the priority: shipped audio wins over a cached copy, and a cached copy over a
// download. A user track counts as on disk even when its file is missing, so it is not looked up
// on the server.
AudioResourcesManager::TrackDataState AudioResourcesManager::GetTrackDataState(
    const std::string& songId, const ContentPack* pack, const std::optional<fs::path>& localFile) {
    if (pack != nullptr)
        if (const TrackData* track = pack->GetBySongId(songId); track && !track->MainThemAssetName.empty())
            return TrackDataState::IN_STR_ASS;
    if ((localFile && Engine::FileSystem::FileExists(*localFile)) || IsUserTrack(songId))
        return TrackDataState::ON_DISK;
    return TrackDataState::ON_SERVER;
}

// Neither err nor ok is called from inside this function, so a caller may finish its own setup
// after the call. The progress callback is different: for shipped audio it is also called directly
// here.
void AudioResourcesManager::GetAudioClip(Engine::Component& context, const std::string& songId,
                                         ErrorCallback err, ClipCallback ok, ProgressCallback progress) {
    Engine::Context& engine = context.GetContext();
    const ContentPack* pack = Settings().Content.get();

    std::optional<fs::path> localFile;
    try {
        localFile = GetSongMp3Filename(engine, songId);
    } catch (const std::exception& e) {
        // A user track without its save record, or no save store.
        context.StartRoutine(FailLater(std::move(err), e.what()));
        return;
    }

    switch (GetTrackDataState(songId, pack, localFile)) {
        case TrackDataState::ON_SERVER: {
            Log::Info("ON_SERVER");
            // The server state is also the fallback for songs nobody knows, so the catalogue entry
            // may be missing.
            const TrackData* track = pack != nullptr ? pack->GetBySongId(songId) : nullptr;
            if (track == nullptr) {
                context.StartRoutine(FailLater(std::move(err), "Not found song with id: " + songId));
                return;
            }
            // Copied because the callbacks below run after this function has returned and should
            // not depend on the catalogue entry.
            const std::string trackName = track->Name;
            using Stage = SignalTrackDownload::Stage;
            engine.Signals().Send(SignalTrackDownload{Stage::START, trackName, songId, {}});
            // Takes over err, so the not-found exit has to come before it. The signal goes out
            // even when the caller gave no callback.
            auto onError = [err = std::move(err), trackName, songId, &engine](const std::string& error) {
                engine.Signals().Send(SignalTrackDownload{Stage::FAIL, trackName, songId, error});
                if (err) err(error);
            };
            auto onClip = [ok = std::move(ok), trackName, songId, &engine](const Engine::AudioClipPtr& clip) {
                engine.Signals().Send(SignalTrackDownload{Stage::SUCCESS, trackName, songId, {}});
                if (ok) ok(clip);
            };
            // The only load with a cache file and the remote-only flag, since its address comes
            // from the catalogue; the other two cases read local files.
            context.StartRoutine(LoadAudioClip(engine, track->DirectUrl, std::move(onError),
                                               std::move(onClip), localFile, std::move(progress), true));
            return;
        }
        case TrackDataState::IN_STR_ASS: {
            Log::Info("IN_STR_ASS");
            // No null check is needed: this state is chosen only after the pack returned a track
            // with an asset name.
            const std::string resource = "mp3/" + pack->GetBySongId(songId)->MainThemAssetName;
            const auto file = Engine::ResolveAudioResource(engine.Assets(), resource);
            if (!file) {
                context.StartRoutine(FailLater(std::move(err), "Audio resource not found: " + resource));
                return;
            }
            if (progress) progress(0.0f);
            // The progress callback is copied, not moved, because it is used again after this
            // call.
            context.StartRoutine(LoadAudioClip(engine, FileUri(*file), std::move(err), std::move(ok),
                                               std::nullopt, progress, false));
            if (progress) progress(1.0f);
            return;
        }
        case TrackDataState::ON_DISK: {
            Log::Info("ON_DISK");
            // Only a user track whose save record has no path gets here without a file; other
            // songs reach this state only when their file exists.
            if (!localFile) {
                context.StartRoutine(FailLater(std::move(err), "No audio file for song: " + songId));
                return;
            }
            context.StartRoutine(LoadAudioClip(engine, FileUri(*localFile), std::move(err), std::move(ok),
                                               std::nullopt, std::move(progress), false));
            return;
        }
    }
}

// Strings and callbacks are taken by value because the coroutine is still running after the
// caller's variables are gone.
Engine::Routine AudioResourcesManager::LoadAudioClip(Engine::Context& context, std::string urlOrFile,
                                                     ErrorCallback responseErr, ClipCallback responseOk,
                                                     std::optional<fs::path> cacheFilename,
                                                     ProgressCallback progress, bool remoteOnly) {
    Log::Info("LoadingAudioClip: " + urlOrFile);
    // Owned by this routine: stopping the routine releases (aborts) the request.
    const auto request = Engine::WebRequest::GetAudioClip(urlOrFile, context.MainThread());
    request->SetRemoteOnly(remoteOnly);
    // Straight to the cache file, never whole in memory.
    if (cacheFilename) {
        Log::Info("writing to: " + cacheFilename->string());
        request->SetDownloadFile(*cacheFilename);
    }
    // The remote-only flag and the download file have to be set before this starts the request.
    request->SendWebRequest();
    if (progress) {
        // Polls about ten times a second, so a two-second download gives some twenty reports. The
        // last one may be below 1, as the loop ends without reporting completion.
        while (!request->isDone()) {
            progress(request->downloadProgress());
            co_await Engine::WaitForSeconds(0.1);
        }
    }
    // Applies to every load, so even a local file that is ready at once reports after about half a
    // second.
    co_await Engine::WaitForSeconds(0.5);
    co_await request->Wait();

    // An empty error text means success. The early return keeps ok from being called after err.
    if (!request->error().empty()) {
        Log::Warning(request->error());
        if (responseErr) responseErr(request->error());
        co_return;
    }
    if (responseOk) responseOk(request->audioClip());
}

Engine::Routine AudioResourcesManager::FailLater(ErrorCallback responseErr, std::string error) {
    // Waiting a frame first keeps err from running inside the GetAudioClip call that found the
    // problem.
    co_await Engine::NextFrame();
    Log::Warning(error);
    if (responseErr) responseErr(error);
}

}  // namespace Lumenrun
