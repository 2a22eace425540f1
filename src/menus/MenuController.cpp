/*
 * Runs the main menu: loads the shared save, fills the song list, plays previews, opens songs and
 * scenes, and turns a music file into a playable track. Requests arrive as signals or button
 * clicks, and a song id is checked against the save or the catalogue before it is played or
 * opened. `opening_` and `importing_` keep a second open or import from starting while one is
 * under way. Rewards for videos are written to the save first and shown in the menu only if it
 * still exists, which `alive_` tells.
 */
#include "menus/MenuController.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>

#include "content/AudioResourcesManager.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "menus/MainMenuListAdapter.hpp"
#include "menus/UITrackLoadScreen.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"
#include "usertracks/FileBrowserListing.hpp"
#include "usertracks/TrackTempo.hpp"

namespace Lumenrun {

namespace {

// Brings a path to one spelling, so that "/music/./a.mp3" and "/music/a.mp3" compare equal. The
// path need not exist; on a file system error it comes back unchanged.
std::string SamePath(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? path : canonical.string();
}

}  // namespace

// Returns a pointer into `save`, not a copy, or null when no record has the file. Records without
// an audio path are passed over.
const UserTrackSave* FindUserTrackOfFile(const DataSave& save, const std::string& filename) {
    const std::string wanted = SamePath(filename);
    for (const auto& entry : save.UserTracks) {
        const UserTrackSave& record = entry.second;
        // Plain equality comes first, so the file system is asked about a record only when the two
        // strings differ.
        if (record.AudioFilePath &&
            (*record.AudioFilePath == filename || SamePath(*record.AudioFilePath) == wanted))
            return &record;
    }
    return nullptr;
}

// Leaves `settings` and `dataSaves` set for the methods below, which use them without a null test.
// Missing settings become defaults, and a save that is absent or fails to load becomes an empty
// one.
void MenuController::Awake() {
    GetContext().GetTime().SetKeepScreenAwake(true);
    settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) settings = std::make_shared<GameSettings>();
    try {
        dataSaves = DataSaver::Instance().Load<DataSave>(settings->PathSaves);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the menu could not read the save: ") + e.what());
    }
    if (!dataSaves) dataSaves = std::make_shared<DataSave>();
    // When a save is registered already, `Add` refuses and the menu takes that one instead, so
    // changes made here go to the shared object.
    if (!Common::InstanceBox::Add(dataSaves)) dataSaves = Common::InstanceBox::Get<DataSave>();
}

void MenuController::OnEnable() {
    GetContext().GetTime().SetKeepScreenAwake(true);
    ReceiverComponent::OnEnable();
}

// Turns a catalogue that throws while loading into null. Callers test for it and carry on without
// catalogue songs.
ContentPack* MenuController::Content(bool isInit) {
    try {
        return &settings->GetContent(isInit, CatalogueSource::For(GetContext()));
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the catalogue does not load: ") + e.what());
        return nullptr;
    }
}

// User tracks are looked up in the save, other ids in the catalogue. Without a catalogue, an id
// that is not a user track is therefore unknown.
bool MenuController::IsKnownSong(const std::string& songId) {
    bool known = false;
    if (TrackSave::IsUserTrack(songId)) {
        known = dataSaves->UserTracks.Contains(songId);
    } else if (const ContentPack* content = Content(false)) {
        known = content->GetBySongId(songId) != nullptr;
    }
    if (!known) Engine::Log::Warning("not a song of this game, ignored: " + songId);
    return known;
}

// Picks one of three starts: the first song on a first launch, the song named by an "open_track"
// intent, or a preview of the song played last. A first launch takes precedence, so an intent is
// looked at only once some song has been played.
void MenuController::Start() {
    try {
        if (auto notice = DataSaver::Instance().TakeNotice()) Toast(*notice);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the menu has no save store: ") + e.what());
    }
    const ContentPack* content = Content(false);
    if (!dataSaves->ContentTracks) dataSaves->ContentTracks.emplace();
    Session& session = Session::Instance();
    if (!dataSaves->LastPlayedSongId || dataSaves->LastPlayedSongId->empty()) {
        // First launch: straight into the first song, when there is one.
        if (content != nullptr && !content->TrackPack.empty()) {
            dataSaves->LastPlayedSongId = content->TrackPack.front().SongId;
            GetContext().Signals().Send(SignalOnTrackClicked(*dataSaves->LastPlayedSongId));
        }
    } else if (session.Intent && session.Intent->Action == "open_track") {
        // Taken out of the session before it is read, so it is used once even if reading the id
        // throws, and coming back to the menu does not open the song again.
        const auto intent = std::move(session.Intent);
        session.Intent.reset();
        try {
            GetContext().Signals().Send(SignalOnTrackClicked(intent->GetStringVal("song_id")));
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string("the intent names no song: ") + e.what());
        }
    } else {
        // Has no effect when previews are off: the play handler checks `PlaybackInMenu` itself.
        GetContext().Signals().Send(SignalOnTrackPlay{*dataSaves->LastPlayedSongId});
    }
    UpdateOrbs();
    UpdateTrackList();
    UpdateSkinsCounter();
    Engine::Log::Info("content count: " + std::to_string(content != nullptr ? content->TrackPack.size() : 0));
}

// Changes that were made only in memory, such as `LastPlayedSongId` on opening a song, reach the
// disk here.
void MenuController::OnDisable() {
    ReceiverComponent::OnDisable();
    menuItems.clear();
    SaveData();
}

// Dropping the token expires the weak pointers held by `ShowVideo`, so an answer that comes later
// is told the menu is gone.
void MenuController::OnDestroy() {
    alive_.reset();
}

// A failed write is logged and not thrown, so callers go on with the save in memory.
void MenuController::SaveData() const {
    if (!dataSaves) return;
    try {
        DataSaver::Instance().Save(settings->PathSaves, dataSaves);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("the save could not be written: ") + e.what());
    }
}

void MenuController::Toast(const std::string& message) {
    GetContext().Signals().Send(SignalShowToast(message));
}

void MenuController::UpdateOrbs() {
    if (MenuListAdapter != nullptr) MenuListAdapter->UpdateOrbs(dataSaves->Orbs);
}

// Rebuilds the whole list in a fixed order: three NONE rows, the status bar, the user tracks, the
// catalogue songs, the closing row. With 2 user tracks and 10 songs that gives 3 + 1 + 2 + 10 + 1
// = 17 items, the first user track at index 4. Without a catalogue the list still has its other
// rows.
void MenuController::UpdateTrackList() {
    std::vector<TrackItemModel> items;
    for (int i = 0; i < 3; ++i) items.emplace_back(TrackItemType::NONE);
    items.emplace_back(TrackItemType::STATUS_BAR);
    for (const auto& entry : dataSaves->UserTracks) {
        const UserTrackSave& record = entry.second;
        TrackData data;
        data.SongId = entry.first;
        data.Name = Common::Tools::GetFileName(record.AudioFilePath.value_or(""));
        data.BPM = record.BPM;
        items.emplace_back(std::move(data), &record);
    }
    if (ContentPack* content = Content(true)) {
        for (const TrackData& song : content->TrackPack) {
            // The price is changed on a copy, so opening all content leaves the catalogue itself
            // as it was.
            TrackData copy = song;
            if (IsOpenAllContent) copy.Price = Price(Price::Type::SCORE, 0);
            const TrackSave* save = &dataSaves->GetContentTrackSave(song.SongId);
            items.emplace_back(std::move(copy), save);
        }
    }
    items.emplace_back(TrackItemType::LAST);
    if (MenuListAdapter != nullptr) {
        // Set before the items, because binding a row reads it and `SetItems` rebinds the visible
        // ones.
        MenuListAdapter->RewardBallCount = settings->RewardBallCount;
        MenuListAdapter->SetItems(std::move(items));
    }
    UpdateSkinsCounter();
}

// With 5 skins, of which 0 and 1 are free, and purchases 1, 3 and 9, index 9 is dropped and the
// set becomes {0, 1, 3}: 3 of 5. Without a skin pack both numbers are 0.
void MenuController::UpdateSkinsCounter() {
    const auto total = settings->SkinPack ? static_cast<int32_t>(settings->SkinPack->skins.size()) : 0;
    // Each skin counts once, whether free or bought; indexes outside the pack do not count.
    std::set<int32_t> owned;
    for (int32_t index : dataSaves->PurchasedSkins)
        if (index >= 0 && index < total) owned.insert(index);
    for (int32_t i = 0; i < total; ++i)
        if (settings->SkinPack->skins[static_cast<std::size_t>(i)].Price.Value == 0) owned.insert(i);
    if (MenuListAdapter != nullptr) MenuListAdapter->UpdateSkins(total, static_cast<int32_t>(owned.size()));
}

void MenuController::SetDisco(bool isDisco) {
    if (Engine::GameObject* visualizer = GetContext().FindWithTag("DiscoVisualizator"))
        if (auto* animator = visualizer->GetComponent<Engine::UI::Animator>()) {
            // The opposite trigger is cleared first, so that a quick change of mind does not leave
            // both pending.
            animator->ResetTrigger(isDisco ? "stopDisco" : "disco");
            animator->SetTrigger(isDisco ? "disco" : "stopDisco");
        }
}

// Starts a preview in two steps: the wanted id is stored at once, and the clip plays when it
// arrives if that id is still the wanted one.
void MenuController::HandleSignal(const SignalOnTrackPlay& signal) {
    if (!Session::Instance().PlaybackInMenu || AudioSource == nullptr) return;
    GameTools::AnalyticsHelper::EventButtonClick("play_track");
    const std::string id = signal.SongId;
    // A repeated request for the song that is already sounding must not start it over. If the id
    // matches but the player is silent, the request goes on.
    if (CurrentPLayingSongId == id && AudioSource->Player().isPlaying()) return;
    if (!IsKnownSong(id)) return;
    // Must be stored before the clip is requested, since the callback compares against it. If song
    // A is requested and then B before A's clip arrives, A's callback finds B here and returns.
    CurrentPLayingSongId = id;
    AudioResourcesManager::Instance().GetAudioClip(
        *this, id, [this](const std::string&) { Toast(TrackNotDownloaded); },
        [this, id](const Engine::AudioClipPtr& clip) {
            // The player asked for another song (or paused) meanwhile: this one is not wanted.
            if (CurrentPLayingSongId != id || opening_) return;
            Engine::AudioPlayer& player = AudioSource->Player();
            player.SetClip(clip);
            // Read again for each preview, so a changed preference applies from the next one.
            player.SetVolume(PlayerPreferences::MusicVolume(GetContext().Prefs()));
            player.Play();
            SetDisco(true);
        });
}

// Does the work of the pause signal without its `PlaybackInMenu` test and without counting a
// click.
void MenuController::StopPreview() {
    CurrentPLayingSongId.reset();
    if (AudioSource != nullptr) AudioSource->Player().Stop();
    SetDisco(false);
}

void MenuController::HandleSignal(const SignalOnTrackPause&) {
    if (!Session::Instance().PlaybackInMenu) return;
    // Clearing the id also cancels a preview whose clip is still loading: its callback no longer
    // finds its own id.
    CurrentPLayingSongId.reset();
    Engine::Log::Info("pause track");
    GameTools::AnalyticsHelper::EventButtonClick("pause_track");
    if (AudioSource != nullptr) AudioSource->Player().Stop();
    SetDisco(false);
}

// Shows the loading screen, fetches the song's clip and switches to the play scene once it is
// there. The song is recorded in the session and as last played before the fetch, so both stay set
// even if the clip does not arrive.
void MenuController::HandleSignal(const SignalOnTrackClicked& signal) {
    const std::string id = signal.SelectedSongId;
    if (opening_ || !IsKnownSong(id)) return;
    // Stays true after success, since the scene is being replaced, and is cleared only on failure.
    // Meanwhile further clicks and imports are ignored, and a preview clip that arrives late is
    // not played.
    opening_ = true;
    GameTools::AnalyticsHelper::EventButtonClick("open_track");
    Session::Instance().SelectedSongId = id;
    dataSaves->LastPlayedSongId = id;
    if (ScreenTrackLoading != nullptr) {
        ScreenTrackLoading->gameObject().SetActive(true);
        std::string name;
        if (TrackSave::IsUserTrack(id)) {
            name = Common::Tools::GetFileName(dataSaves->GetUserTrackSave(id).AudioFilePath.value_or(""));
        } else if (const ContentPack* content = Content(false)) {
            if (const TrackData* song = content->GetBySongId(id))
                name = Common::Tools::GetSongAuthorString(song->Name);
        }
        if (ScreenTrackLoading->TextTrackName != nullptr) ScreenTrackLoading->TextTrackName->SetText(name);
        // Back to zero, as the bar may still show the progress of an earlier attempt that failed.
        if (ScreenTrackLoading->ProgressLoading != nullptr) ScreenTrackLoading->ProgressLoading->SetValue(0);
    }
    AudioResourcesManager::Instance().GetAudioClip(
        *this, id,
        [this](const std::string&) {
            // Puts the menu back as it was before the click, so that the player can try again or
            // pick another song.
            Toast(TrackNotDownloaded);
            if (ScreenTrackLoading != nullptr) ScreenTrackLoading->gameObject().SetActive(false);
            opening_ = false;
        },
        [this](const Engine::AudioClipPtr&) {
            const auto scenes = Session::Instance().ScenesMap();
            OpenScene(scenes && !scenes->GameScene.empty() ? scenes->GameScene : "GameScene");
        },
        [this](float progress) {
            if (ScreenTrackLoading != nullptr && ScreenTrackLoading->ProgressLoading != nullptr)
                ScreenTrackLoading->ProgressLoading->SetValue(progress);
        });
}

// The player is muted before the load, so a preview is not heard while the scene changes.
void MenuController::OpenScene(const std::string& name) {
    if (AudioSource != nullptr) AudioSource->Player().SetVolume(0);
    GetContext().LoadScene(name);
}

bool MenuController::VideoReady() const {
    return SkipVideos || Advertising::IsRewardedVideoLoaded();
}

// Exactly one outcome is expected by the callers, `watched` or `failed`. The flag is worked out
// when the answer comes, not when the video starts, and a callback may touch the menu only when it
// is true. With `SkipVideos` set, `watched` runs at once, before this method returns.
void MenuController::ShowVideo(std::function<void(bool alive)> watched,
                               std::function<void(bool alive)> failed) {
    std::weak_ptr<int> alive = alive_;
    if (SkipVideos) {
        watched(true);
        return;
    }
    Advertising::ShowRewardVideo(
        GetContext(), [alive, watched = std::move(watched)] { watched(!alive.expired()); },
        [alive, failed = std::move(failed)] { failed(!alive.expired()); });
}

// Unlocks one song for a watched video; other reward types are ignored here.
void MenuController::HandleSignal(const SignalShowRewardedVideo& signal) {
    if (signal.RewardType != RewardType::TRACK) return;
    if (!VideoReady()) {
        Toast(VideoNotLoaded);
        return;
    }
    const std::string id = signal.SongId;
    // The answer may come after the menu is gone: it holds what it changes, not the menu.
    auto save = dataSaves;
    const std::string path = settings->PathSaves;
    const bool report = !SkipVideos;
    ShowVideo(
        [this, save, path, id, report](bool alive) {
            // The unlock is stored and written before the menu is looked at, so a player who left
            // during the video still gets it.
            save->GetContentTrackSave(id).IsOpened = true;
            try {
                DataSaver::Instance().Save(path, save);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("the save could not be written: ") + e.what());
            }
            if (alive) {
                GetContext().Signals().Send(SignalOnTrackClicked(id));
                UpdateTrackList();
            }
            // Reported only for a video that was really shown, not for one skipped through
            // `SkipVideos`.
            if (report) GameTools::AnalyticsHelper::EventRewardedVideoPlacement("song_homepage", true);
        },
        [this](bool alive) {
            if (alive) Toast(VideoNotLoaded);
            GameTools::AnalyticsHelper::EventRewardedVideoPlacement("song_homepage", false);
        });
}

// Adds the configured reward to the orbs after a video. With 120 orbs and a reward of 30, the save
// holds 150 and is written before the count in the list is refreshed.
void MenuController::OnClickAddOrbs() {
    if (!VideoReady()) {
        Toast(VideoNotLoaded);
        return;
    }
    if (!SkipVideos) GameTools::AnalyticsHelper::EventButtonClick("add_orbs");
    auto save = dataSaves;
    const std::string path = settings->PathSaves;
    // Read at the click and held by value, so the callback does not need `settings` from the menu.
    const int32_t reward = settings->RewardBallCount;
    const bool report = !SkipVideos;
    ShowVideo(
        [this, save, path, reward, report](bool alive) {
            save->Orbs += reward;
            GameTools::AnalyticsHelper::EventIncomeOrbs("menu_ads", reward);
            try {
                DataSaver::Instance().Save(path, save);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("the save could not be written: ") + e.what());
            }
            if (alive) UpdateOrbs();
            if (report) GameTools::AnalyticsHelper::EventRewardedVideoPlacement("coin_homepage", true);
        },
        [this](bool alive) {
            GameTools::AnalyticsHelper::EventRewardedVideoPlacement("coin_homepage", false);
            if (alive) Toast(VideoNotLoaded);
        });
}

void MenuController::OnClickPP() {
    GameTools::AnalyticsHelper::EventButtonClick("privacy_policy");
    // The opener is an optional callback; without one the click is counted and nothing opens.
    if (OpenUrl) OpenUrl(settings->URLPrivacyPolicy);
}

void MenuController::OnClickSkinShop() {
    GameTools::AnalyticsHelper::EventButtonClick("skin_shop");
    const auto scenes = Session::Instance().ScenesMap();
    // The scene name comes from the map, with the literal name standing in when the map is null or
    // the entry empty.
    OpenScene(scenes && !scenes->SkinSkopScene.empty() ? scenes->SkinSkopScene : "SkinShop");
}

// Checks early that a video can be shown, before the player picks a file, because the video itself
// comes only after the tempo has been found. The browser then takes the place of the song list.
void MenuController::OnClickLoadUserTrack() {
    if (!VideoReady()) {
        Toast(VideoNotLoaded);
        return;
    }
    GameTools::AnalyticsHelper::EventButtonClick("user_track");
    if (TrackListScrollView != nullptr) TrackListScrollView->SetActive(false);
    if (FileBrowser != nullptr) FileBrowser->SetActive(true);
    if (ListFolder) ListFolder(settings->FilebrowserTopDir);
}

// Ends the file browser. The list comes back whether or not a file was chosen, and an empty name
// means there is nothing to import.
void MenuController::HandleSignal(const SignalUserTrackSelectResponse& signal) {
    const bool playing = AudioSource != nullptr && AudioSource->Player().isPlaying();
    Engine::Log::Info(std::string("audio source is playing: ") + (playing ? "True" : "False"));
    Engine::Log::Info("file opening: " + signal.filename);
    if (TrackListScrollView != nullptr) TrackListScrollView->SetActive(true);
    if (FileBrowser != nullptr) FileBrowser->SetActive(false);
    if (CurrentPLayingSongId) {
        SetDisco(true);
        // Picks the preview up again if it stopped meanwhile; if it still sounds, the play handler
        // returns early and it runs on.
        GetContext().Signals().Send(SignalOnTrackPlay{*CurrentPLayingSongId});
    }
    if (signal.filename.empty()) return;
    ImportFile(signal.filename);
}

void MenuController::SetImportingText(const std::string& text) {
    if (ImportingPanel == nullptr) return;
    ImportingPanel->SetActive(true);
    if (auto* label = ImportingPanel->GetComponentInChildren<Engine::UI::Text>()) label->SetText(text);
}

// Entry for files chosen in the browser and for dropped ones. It ends in one of two ways: a known
// file opens its track directly, without a video, and a new one starts tempo detection, whose
// answer arrives as `SignalOnBpmDetected`.
void MenuController::ImportFile(const std::string& filename) {
    if (filename.empty() || opening_ || importing_) return;
    // A file dropped while the browser is open closes it here; after a choice in the browser it is
    // closed already.
    if (FileBrowser != nullptr && FileBrowser->ActiveSelf()) {
        FileBrowser->SetActive(false);
        if (TrackListScrollView != nullptr) TrackListScrollView->SetActive(true);
    }
    // The same file again opens the track made from it.
    if (const UserTrackSave* existing = FindUserTrackOfFile(*dataSaves, filename)) {
        Engine::Log::Info("already imported: " + filename);
        GetContext().Signals().Send(SignalOnTrackClicked(existing->SongId.value_or("")));
        return;
    }
    importError_ = false;
    // Set before detection starts, because an answer that finds this flag false is thrown away.
    importing_ = true;
    SetImportingText(ImportingText);
    // The answer is read for its tempo alone, so the file it belongs to is kept here until then.
    Session::Instance().AudioFilename = filename;
    StartTempoDetection(*this, filename);
}

void MenuController::DismissImportError() {
    if (!importError_) return;
    // An error dismissed by a tap leaves no timer to close a later one early.
    if (dismissTimer_) StopRoutine(*dismissTimer_);
    // When the timer itself calls in, it has cleared `dismissTimer_` beforehand, so the routine
    // that is running is not asked to stop itself.
    dismissTimer_.reset();
    importError_ = false;
    if (ImportingPanel != nullptr) ImportingPanel->SetActive(false);
}

// Looks for the file once more, as a track may have been made from it since detection began; a
// second record for one file is thus avoided. The record must be in the save before the click is
// sent, or `IsKnownSong` would reject its id.
void MenuController::AddImportedTrack(const std::string& filename, int32_t bpm) {
    std::string id;
    if (const UserTrackSave* existing = FindUserTrackOfFile(*dataSaves, filename))
        id = existing->SongId.value_or("");
    else
        id = dataSaves->AddUserTrackSave(filename, bpm);
    SaveData();
    GetContext().Signals().Send(SignalOnTrackClicked(id));
}

// Second half of an import: a tempo of 0 means failure and shows the error for
// `ImportErrorSeconds`, any other value leads to the video and then to the new track.
void MenuController::HandleSignal(const SignalOnBpmDetected& signal) {
    if (!importing_) return;
    importing_ = false;
    if (signal.BPM == 0) {
        SetImportingText(ImportErrorText);
        importError_ = true;
        dismissTimer_ = Common::Tools::StartTimer(*this, ImportErrorSeconds, [this] {
            dismissTimer_.reset();
            DismissImportError();
        });
        return;
    }
    if (ImportingPanel != nullptr) ImportingPanel->SetActive(false);
    Engine::Log::Info("BPM: " + std::to_string(signal.BPM));
    // Copied now, since `importing_` is false again and another import could replace the session's
    // name while the video runs.
    const std::string filename = Session::Instance().AudioFilename;
    const int32_t bpm = signal.BPM;
    if (!VideoReady()) {
        Toast(VideoNotLoaded);
    } else {
        auto save = dataSaves;
        const std::string path = settings->PathSaves;
        const bool report = !SkipVideos;
        ShowVideo(
            [this, save, path, filename, bpm, report](bool alive) {
                if (alive) {
                    AddImportedTrack(filename, bpm);
                    // Comes after the track is added, so that the rebuilt list includes it.
                    UpdateTrackList();
                } else if (FindUserTrackOfFile(*save, filename) == nullptr) {
                    // With the menu gone the track is still earned: it goes into the save and to
                    // disk, but no song is opened.
                    save->AddUserTrackSave(filename, bpm);
                    try {
                        DataSaver::Instance().Save(path, save);
                    } catch (const std::exception& e) {
                        Engine::Log::Error(std::string("the save could not be written: ") + e.what());
                    }
                }
                if (report) GameTools::AnalyticsHelper::EventRewardedVideoPlacement("ownsong_homepage", true);
            },
            [this](bool alive) {
                if (alive) Toast(VideoNotLoaded);
                GameTools::AnalyticsHelper::EventRewardedVideoPlacement("ownsong_homepage", false);
            });
    }
    UpdateTrackList();
}

// The name is checked before anything else happens. The message shows just its last part, so
// "/docs/a.txt" is reported as "a.txt".
void MenuController::HandleSignal(const Engine::FileDroppedSignal& signal) {
    if (!IsMusicFileName(signal.path)) {
        Toast(NotMusicText + std::filesystem::path(signal.path).filename().string());
        return;
    }
    ImportFile(signal.path);
}

// Sent when the list binds the status bar row; brings the visualizer back in line with what the
// player is doing at that moment.
void MenuController::HandleSignal(const SignalUpdateStatusBar&) {
    SetDisco(AudioSource != nullptr && AudioSource->Player().isPlaying());
}

// Scrolls back to the song the player came from. An id that is not among the TRACK rows leaves the
// list where it is.
void MenuController::HandleSignal(const SignalOnTrackListEnabled&) {
    if (MenuListAdapter == nullptr) return;
    // Without previews nothing plays: the song played last is the one to come back to.
    std::optional<std::string> id = CurrentPLayingSongId;
    if (!id && !Session::Instance().PlaybackInMenu) id = dataSaves->LastPlayedSongId;
    if (!id) return;
    const auto& items = MenuListAdapter->Data().List();
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].Type != TrackItemType::TRACK || items[k].TrackData.SongId != *id) continue;
        // Aims at the row after the song and stays inside the list. In a list of 17 items, a song
        // at index 4 gives 5 and the last song at 15 gives 16, the closing row. The size cannot be
        // 0 here, so `size() - 1` does not wrap.
        const auto target = static_cast<int32_t>(std::min(k + 1, items.size() - 1));
        MenuListAdapter->SmoothScrollTo(target, ScrollBackSeconds, ScrollBackSpacing);
        return;
    }
}

}  // namespace Lumenrun
