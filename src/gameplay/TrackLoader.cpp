/*
 * Turns a chosen song into a LoadedTrack with notes and hands it to a callback, or hands an error
 * text to the other. LoadTrack answers catalogue songs directly and passes own tracks to
 * LoadUserTrack. Own tracks and content-tool songs are checked first, then continue in a coroutine
 * on the host component, because their audio arrives later. Callbacks and strings are passed to
 * those coroutines by value, since the starting call has returned by the time they resume.
 */
#include "gameplay/TrackLoader.hpp"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "content/AudioResourcesManager.hpp"
#include "content/ContentToolSession.hpp"
#include "content/KelContentTool.hpp"
#include "content/KelContentToolUtils.hpp"
#include "content/NoteGeneration.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/GameSettings.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"
#include "save/DataSave.hpp"
#include "services/AnalyticsHelper.hpp"
#include "usertracks/UserTrackBeats.hpp"

namespace Lumenrun {

using Engine::Log;
using GameTools::AnalyticsHelper;
using GameTools::MapReader;

// No price gives "Default", and so does a score price of 0, as it asks for no progress. A score
// price of 500 gives "Progression".
std::string TrackLoader::UnlockReasonFor(const std::optional<Price>& price) {
    if (!price) return "Default";
    switch (price->PriceType) {
        case Price::Type::ADS:
            return "Ads";
        case Price::Type::ORBS:
            return "Currency - Soft";
        case Price::Type::SCORE:
            return price->Value != 0 ? "Progression" : "Default";
    }
    return "Default";
}

// "songs/my.mix.mp3" gives "my". A name without a dot is kept whole, because find returns npos and
// substr then runs to the end; ".mp3" gives an empty name.
std::string TrackLoader::UserTrackName(const std::string& audioFilePath) {
    const std::string file = std::filesystem::path(audioFilePath).filename().string();
    return file.substr(0, file.find('.'));
}

void TrackLoader::LoadTrack(const std::string& songId, GameSettings& settings, DataSave& save,
                            Finished finished, const Rejected& rejected) {
    // Own tracks branch off before the catalogue is touched, so `settings` plays no part in
    // loading them.
    if (TrackSave::IsUserTrack(songId)) {
        LoadUserTrack(songId, save, std::move(finished), rejected);
        return;
    }
    Engine::Context& context = host.GetContext();
    LoadedTrack loaded;
    try {
        const ContentPack& content = settings.GetContent(false, CatalogueSource::For(context));
        // The lookup also fills TrackIndex. A failure arrives as an exception, which is turned
        // into a rejection here so that it does not reach the caller.
        loaded.Track = content.GetBySongId(songId, loaded.TrackIndex);
    } catch (const std::exception& e) {
        rejected(std::string("song not playable: ") + e.what());
        return;
    }
    TrackData& track = loaded.Track;
    // The lookup runs even when the asset name is empty; the check below rejects that case
    // whatever the lookup returned.
    const std::optional<std::string> map =
        context.Assets().LoadText(MapReader::kMapsFolder + track.MapCSVAssetName);
    Log::Info("map csv asset name: " + track.MapCSVAssetName);
    if (track.MapCSVAssetName.empty() || !map) {
        rejected("note map not found for song " + songId + ": Maps/" + track.MapCSVAssetName);
        return;
    }
    loaded.UnlockReason = UnlockReasonFor(track.Price);
    // Reported before the notes are read, so a song whose map is rejected further down has already
    // been counted as started.
    AnalyticsHelper::EventSongStart(track.Name, songId, loaded.TrackIndex, loaded.UnlockReason);
    try {
        track.NotesData = MapReader::ReadMap(*map);
    } catch (const std::exception& e) {
        rejected("note map of song " + songId + " does not read: " + e.what());
        return;
    }
    // A map can read without an error and still yield nothing, so emptiness needs its own check
    // after the parse.
    if (track.NotesData.empty()) {
        rejected("note map of song " + songId + " has no notes");
        return;
    }
    // The audio, shipped or downloaded, is located when the sound engine fetches it
    // (`AudioResourcesManager`): the save record's `FilePath` is a stored field only.
    finished(loaded);
}

void TrackLoader::LoadUserTrack(const std::string& songId, DataSave& save, Finished finished,
                                const Rejected& rejected) {
    const UserTrackSave* record = nullptr;
    try {
        // This points into the save data rather than to a copy. It is used only within this call;
        // what the coroutine needs is copied out first.
        record = &save.GetUserTrackSave(songId);
    } catch (const std::out_of_range& e) {
        rejected(std::string("own track not playable: ") + e.what());
        return;
    }
    if (!record->AudioFilePath || record->AudioFilePath->empty()) {
        rejected("own track " + songId + " has no audio file");
        return;
    }
    // The tempo is required even for a track with a stored beat grid, because the grid is looked
    // up only after the clip has loaded.
    if (record->BPM <= 0) {
        rejected("own track " + songId + " has no tempo (" + std::to_string(record->BPM) + ")");
        return;
    }
    LoadedTrack loaded;
    loaded.Track.SongId = songId;
    loaded.Track.Name = UserTrackName(*record->AudioFilePath);
    loaded.Track.BPM = record->BPM;
    loaded.Track.StartH = kUserTrackStartH;
    loaded.Track.EndH = kUserTrackEndH;
    loaded.UnlockReason = "Default";
    // The sound engine opens the same file again for playback; the clips stream, so each load
    // reads the file and its header, not the decoded song.
    const std::string url = AudioResourcesManager::FileUri(*record->AudioFilePath);
    // `rejected` is passed as a copy while `finished` is moved, so `rejected` can still be called
    // here when the routine does not start.
    if (!host.StartRoutine(
            LoadUserTrackClip(url, *record->AudioFilePath, std::move(loaded), std::move(finished), rejected)))
        rejected("own track " + songId + " not loaded: the play object is not active");
}

// Waits for the clip, then builds the notes from its length, which is why notes cannot be made
// earlier. The parameters are values so that they live in the coroutine's frame across the wait.
Engine::Routine TrackLoader::LoadUserTrackClip(std::string url, std::string audioFile, LoadedTrack loaded,
                                               Finished finished, Rejected rejected) {
    const auto request = Engine::WebRequest::GetAudioClip(url, host.GetContext().MainThread());
    request->SendWebRequest();
    co_await request->Wait();
    TrackData& track = loaded.Track;
    // A request can end without an error text and still have no clip, so both are tested and the
    // message falls back to "no clip".
    if (!request->error().empty() || !request->audioClip()) {
        rejected("audio of own track " + track.SongId +
                 " did not load: " + (request->error().empty() ? std::string("no clip") : request->error()));
        co_return;
    }
    loaded.Clip = request->audioClip();
    AnalyticsHelper::EventSongStart(track.Name, track.SongId, loaded.TrackIndex, loaded.UnlockReason);
    const float length = loaded.Clip->length();
    // A track imported with the beat tracker hops on its beat grid; older ones keep the tempo alone.
    const auto grid = UserTrackBeats::Find(host.GetContext().DataFolder(), audioFile);
    // The grid supplies its own tempo and the time of its first beat; without one, the record's
    // whole-number tempo is used. Both ways are bounded by the clip's length in seconds.
    track.NotesData =
        grid ? GameTools::LevelGenerator::GenerateNotesOnBeatGrid(grid->tempo, grid->firstBeat, length)
             : GameTools::LevelGenerator::GenerateNotesForUserTrack(track.BPM, length);
    if (track.NotesData.empty()) {
        rejected("own track " + track.SongId + " is too short for a note: " + std::to_string(length) +
                 " s at tempo " + std::to_string(track.BPM));
        co_return;
    }
    finished(loaded);
}

namespace {

// One retrying download's answer, filled by its callback.
struct Fetched {
    bool done = false;
    // Stays null when the download fails, so callers test this, not `error`, to tell the outcomes
    // apart.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string error;
};

// Starts a download and returns at once with a state object to poll. The callback shares ownership
// of it, so a late answer still has somewhere to write if the waiting coroutine is already gone.
std::shared_ptr<Fetched> Fetch(const std::string& url) {
    using Kelmora::ContentTool::KelContentTool;
    auto fetched = std::make_shared<Fetched>();
    Kelmora::ContentTool::KelContentToolUtils::Instance().OnDownloadFile(
        url,
        [fetched](Engine::WebRequest* request, const std::string& error) {
            fetched->done = true;
            // A null request marks failure; only then is the error text kept.
            if (request != nullptr)
                fetched->bytes = std::make_shared<const std::vector<uint8_t>>(request->data());
            else
                fetched->error = error;
        },
        {}, KelContentTool::kListingTimeout, KelContentTool::kListingRetries, 0);
    return fetched;
}

}  // namespace

void TrackLoader::LoadContentTrack(Finished finished, const Rejected& rejected) {
    const Kelmora::ContentTool::KelInfoWithContent* entry = ContentToolSession::Instance().SelectedTrack();
    if (entry == nullptr) {
        rejected("no content-tool song is selected");
        return;
    }
    // The entry's strings are copied into the coroutine's parameters, so it does not depend on the
    // selection staying the same while the files download.
    if (!host.StartRoutine(LoadContentTrackFiles(entry->songName, entry->urlSong, entry->urlContent,
                                                 std::move(finished), rejected)))
        rejected("content-tool song not loaded: the play object is not active");
}

// Fetches the audio first and the note file second, one after the other, so a song whose audio
// fails never requests its notes. Each failure is logged, rejected and ends the routine.
Engine::Routine TrackLoader::LoadContentTrackFiles(std::string name, std::string urlSong,
                                                   std::string urlContent, Finished finished,
                                                   Rejected rejected) {
    LoadedTrack loaded;
    loaded.Track.Name = name;
    loaded.UnlockReason = "Default";
    loaded.PlayClip = true;

    Log::Info("load track " + urlSong);
    const auto audio = Fetch(urlSong);
    // The raw pointer is enough for the condition, because `audio` stays in the coroutine's frame
    // for the whole wait.
    co_await Engine::WaitUntil([fetched = audio.get()] { return fetched->done; });
    if (!audio->bytes) {
        Log::Error("load track " + audio->error);
        rejected("load track " + audio->error);
        co_return;
    }
    try {
        loaded.Clip = Engine::AudioClip::Open(name, Engine::AudioInput::Memory(audio->bytes, urlSong),
                                              Engine::AudioClipLoadType::Streaming);
        // A false return is turned into the same exception type, so failures to open and to load
        // leave through one handler.
        if (!loaded.Clip->LoadAudioData()) throw Engine::AudioError(loaded.Clip->loadError());
    } catch (const Engine::AudioError& e) {
        Log::Error(std::string("load track ") + e.what());
        rejected(std::string("load track ") + e.what());
        co_return;
    }

    Log::Info("load content " + urlContent);
    const auto content = Fetch(urlContent);
    co_await Engine::WaitUntil([fetched = content.get()] { return fetched->done; });
    if (!content->bytes) {
        Log::Error("load map " + content->error);
        rejected("load map " + content->error);
        co_return;
    }
    Log::Info("map len: " + std::to_string(content->bytes->size()));
    // Collects three kinds of failure in one place: a message from the error callback, an empty
    // note list and a thrown exception. The callbacks write to locals by reference and the outcome
    // is tested right after the call, so this relies on them running during it.
    std::string error;
    try {
        Kelmora::Data::NoteGeneration::LoadFileContent(
            *content->bytes, Kelmora::Data::Difficulty::Easy,
            [&loaded](const Kelmora::Data::NoteList& notes) { loaded.Track.NotesData = notes; },
            [&error](const std::string& message) { error = message; });
        if (error.empty() && loaded.Track.NotesData.empty()) error = "the note file has no notes at Easy";
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        Log::Error("read notes error: " + error);
        rejected("read notes error: " + error);
        co_return;
    }
    // SongId is left unset and TrackIndex at -1, so the start is reported with those values.
    // Unlike the other two paths, the report waits until the notes are known to be good.
    loaded.Track.BPM = kContentTrackBpm;
    AnalyticsHelper::EventSongStart(loaded.Track.Name, loaded.Track.SongId, loaded.TrackIndex,
                                    loaded.UnlockReason);
    finished(loaded);
}

}  // namespace Lumenrun
