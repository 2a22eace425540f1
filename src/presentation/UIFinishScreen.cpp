/*
 * Fills the finish panel from the run record, the save and the catalogue, then handles its offers
 * and buttons. OnEnable fetches the shared run and settings, resets what an earlier showing left,
 * and works out the next song and up to two offers. Choosing a song stores an intent in Session
 * and loads the menu scene. Video rewards arrive later through callbacks, which load the save
 * again, change and store it, and touch the screen only if its token says it is still alive.
 */
#include "presentation/UIFinishScreen.hpp"

#include <exception>
#include <string>

#include "core/CatalogueLoading.hpp"
#include "core/ContentPack.hpp"
#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Intent.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "presentation/UILevelProgress.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

using GameTools::AnalyticsHelper;

namespace {

std::string MenuScene() {
    auto scenes = Session::Instance().ScenesMap();
    return scenes && !scenes->MenuScene.empty() ? scenes->MenuScene : "MenuScene";
}

// Turns a load failure into null, which the callers test for before they read or change the save.
std::shared_ptr<DataSave> LoadSave(const GameSettings& settings) {
    try {
        return DataSaver::Instance().Load<DataSave>(settings.PathSaves);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("save data not loaded: ") + e.what());
        return nullptr;
    }
}

// A failed write is logged and goes no further; the caller gets no result to act on.
void StoreSave(const GameSettings& settings, const std::shared_ptr<DataSave>& save) {
    try {
        DataSaver::Instance().Save(settings.PathSaves, save);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("save data not written: ") + e.what());
    }
}

// Null means the catalogue did not load. Otherwise the pointer refers to content the caller does
// not own and must not delete.
const ContentPack* Catalogue(GameSettings& settings) {
    try {
        return &settings.GetContent(false, CatalogueSource::For(Engine::Context::Current()));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("the catalogue does not load: ") + e.what());
        return nullptr;
    }
}

// A song already opened is offered whatever its price; one that is not opened and has no price is
// left out. An ORBS price must be covered by the saved orbs: at a price of 50, a balance of 50
// passes and 49 does not. A SCORE price passes when it is 0 or when the catalogue reports the
// previous track complete.
bool IsOffered(const TrackData& song, const DataSave& save, const ContentPack& content) {
    if (save.ContentTracks) {
        if (const ContentTrackSave* record = save.ContentTracks->Find(song.SongId);
            record != nullptr && record->IsOpened)
            return true;
    }
    if (!song.Price) return false;
    switch (song.Price->PriceType) {
        case Price::Type::ORBS:
            return song.Price->Value <= save.Orbs;
        case Price::Type::SCORE:
            return song.Price->Value == 0 || content.IsPrevSimpleTrackComplete(song.SongId, save);
        case Price::Type::ADS:
            return true;
    }
    return false;
}

// The song's position in the catalogue; -1 when it is not there (ContentPack::GetIndex throws).
int32_t IndexOf(const ContentPack& content, const std::string& songId) {
    for (std::size_t i = 0; i < content.TrackPack.size(); ++i)
        if (content.TrackPack[i].SongId == songId) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

void OpenTrackInMenu(Engine::Context& context, const std::string& songId) {
    auto intent = std::make_shared<Intent>("open_track");
    intent->Add("song_id", songId);
    // Stored before the load is requested, so the song id is already in Session when the menu
    // scene starts.
    Session::Instance().Intent = intent;
    context.LoadScene(MenuScene());
}

// Walks forward from the finished song and returns the first that is opened, has no price or has a
// SCORE price; unopened ORBS and ADS songs are stepped over. If the next two are an unopened ADS
// song and a SCORE song, the second is returned. There is no wrap-around, so the last song has no
// successor.
std::optional<std::string> UIFinishScreen::NextSong(const ContentPack& content, DataSave& dataSave,
                                                    const std::string& songId) {
    if (TrackSave::IsUserTrack(songId)) return std::nullopt;
    const int32_t index = IndexOf(content, songId);
    // A song outside the catalogue has no place to go on from.
    if (index < 0) return std::nullopt;
    // A run that has earned no star on this song leads nowhere, even when later songs are open.
    if (dataSave.GetContentTrackSave(songId).StarsCount == 0) return std::nullopt;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < content.TrackPack.size(); ++i) {
        const TrackData& song = content.TrackPack[i];
        const ContentTrackSave* record =
            dataSave.ContentTracks ? dataSave.ContentTracks->Find(song.SongId) : nullptr;
        const bool opened = record != nullptr && record->IsOpened;
        if (opened || !song.Price || song.Price->PriceType == Price::Type::SCORE) return song.SongId;
    }
    return std::nullopt;
}

// The results point into the catalogue's TrackPack, so they hold only while that list exists
// unchanged. Catalogue order decides which two songs win.
std::vector<const TrackData*> UIFinishScreen::Offers(const ContentPack& content, const DataSave& dataSave,
                                                     const std::string& songId) {
    std::vector<const TrackData*> out;
    const int32_t index = IndexOf(content, songId);
    // The index must be checked before the loop: -1 cast to an unsigned size and increased by 1
    // becomes 0, which would start the search at the first song.
    if (index < 0 || TrackSave::IsUserTrack(songId)) return out;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < content.TrackPack.size() && out.size() < 2;
         ++i)
        if (IsOffered(content.TrackPack[i], dataSave, content)) out.push_back(&content.TrackPack[i]);
    return out;
}

bool UIFinishScreen::IsNextAvailable(std::optional<std::string>& nextId) {
    // Cleared first, so each early return leaves the caller with no song. OnEnable relies on this,
    // as it ignores the returned bool.
    nextId.reset();
    const Session& session = Session::Instance();
    if (session.IsUserTrack()) return false;
    auto settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) return false;
    const std::shared_ptr<DataSave> save = LoadSave(*settings);
    const ContentPack* content = Catalogue(*settings);
    if (!save || content == nullptr) return false;
    nextId = NextSong(*content, *save, session.SelectedSongId);
    return nextId.has_value();
}

void UIFinishScreen::OnEnable() {
    ReceiverComponentOf::OnEnable();
    // Both are fetched before the helpers run: SetProgress reads the run and ShowOffers needs the
    // settings.
    dataGameSession = Common::InstanceBox::Get<DataGameSession>();
    settings = Common::InstanceBox::Get<GameSettings>();
    SetProgress();
    SetOrbs(dataGameSession ? dataGameSession->CollectedOrbsCount : 0);
    // Offered only when there is something to double and this screen has not already done so.
    if (PanelDoubleOrbs != nullptr)
        PanelDoubleOrbs->SetActive(dataGameSession && dataGameSession->CollectedOrbsCount > 0 && !doubled);
    // ShowOffers switches on only the rows it fills, so rows from an earlier showing must be
    // hidden here or they would stay with old songs.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]) rows[i]->Root().SetActive(false);
        offered[i].clear();
    }
    if (OffersPanel != nullptr) OffersPanel->SetActive(false);
    if (TextScore != nullptr)
        TextScore->SetText(std::to_string(dataGameSession ? dataGameSession->Score : 0));
    const std::string titleAndArtist =
        Common::Tools::GetSongAuthorString(Session::Instance().LastKnownTrackName);
    // The title comes before the line break and the artist after it. Without a break, find gives
    // npos, the title takes the whole string and the artist is emptied.
    const std::size_t lineBreak = titleAndArtist.find('\n');
    if (TextTrackName != nullptr) TextTrackName->SetText(titleAndArtist.substr(0, lineBreak));
    if (TextArtist != nullptr)
        TextArtist->SetText(lineBreak == std::string::npos ? std::string()
                                                           : titleAndArtist.substr(lineBreak + 1));
    Engine::Log::Info("Finish screen: score " + std::to_string(dataGameSession ? dataGameSession->Score : 0) +
                      ", orbs " + std::to_string(dataGameSession ? dataGameSession->CollectedOrbsCount : 0));
    nextSongId.reset();
    if (!Session::Instance().IsUserTrack()) IsNextAvailable(nextSongId);
    if (ButtonNext != nullptr) ButtonNext->SetActive(nextSongId.has_value());
    if (!Session::Instance().IsUserTrack()) ShowOffers();
}

void UIFinishScreen::SetProgress() {
    // Without a run the progress is 0, so stars with a threshold above 0 are switched off.
    const float p = dataGameSession ? Common::Tools::Percent01(dataGameSession->CurrentPlaybackPosition,
                                                               dataGameSession->CompleteAudioLength)
                                    : 0.0f;
    // Each star is set on or off, which also clears stars from an earlier showing. The index
    // serves both arrays, so they must keep the same order and length.
    for (std::size_t i = 0; i < Stars.size(); ++i)
        if (Stars[i] != nullptr) Stars[i]->SetActive(p >= kStarThresholds[i]);
}

void UIFinishScreen::SetOrbs(int32_t orbs) {
    if (TextOrbs != nullptr) TextOrbs->SetText("+" + std::to_string(orbs));
}

// Creates a row at its first use and returns the same one afterwards. If the slot or the row
// service is missing it returns null and stores nothing, so a later call tries again.
ITrackOfferRow* UIFinishScreen::Row(std::size_t i) {
    if (rows[i]) return rows[i].get();
    Engine::Transform* slot = i == 0 ? TrackOfferFirstSlot : TrackOfferSecondSlot;
    auto* maker = GetContext().Services().Find<ITrackOfferRows>();
    if (slot == nullptr || maker == nullptr) return nullptr;
    rows[i] = maker->CreateRow(*slot);
    return rows[i].get();
}

void UIFinishScreen::ShowOffers() {
    if (!settings) return;
    const std::shared_ptr<DataSave> save = LoadSave(*settings);
    const ContentPack* content = Catalogue(*settings);
    if (!save || content == nullptr) return;
    const std::vector<const TrackData*> songs = Offers(*content, *save, Session::Instance().SelectedSongId);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        // Recorded even when no row can be made for the song.
        offered[i] = songs[i]->SongId;
        if (ITrackOfferRow* row = Row(i)) {
            // The row gets its song before it becomes visible, and the surrounding panel appears
            // only once there is a row to show.
            row->UpdateState(*songs[i], save->GetContentTrackSave(songs[i]->SongId));
            row->Root().SetActive(true);
            if (OffersPanel != nullptr) OffersPanel->SetActive(true);
        }
    }
}

void UIFinishScreen::OnClickNext() {
    // Set by OnEnable; when it is empty the click is only logged.
    if (nextSongId) OpenTrackInMenu(GetContext(), *nextSongId);
    Engine::Log::Info("NEXT");
}

void UIFinishScreen::HandleSignal(const SignalOnTrackClicked& signal) {
    OpenTrackInMenu(GetContext(), signal.SelectedSongId);
}

void UIFinishScreen::HandleSignal(const SignalShowRewardedVideo& signal) {
    // Requests for other kinds of reward are ignored here.
    if (signal.RewardType != RewardType::TRACK) return;
    Engine::Context& context = GetContext();
    const std::weak_ptr<bool> watch = alive.Watch();
    const std::shared_ptr<GameSettings> gameSettings = settings;
    // Copied because the signal is only a reference and the video's answer may come after it has
    // gone. The callbacks hold such copies instead of this screen.
    const std::string songId = signal.SongId;
    if (AdsUnavailableHere()) {
        // Runs the same steps as a watched video, including the successful placement event.
        OpenPlayTrack(context, gameSettings, songId, watch);
        return;
    }
    if (!Advertising::IsRewardedVideoLoaded()) {
        RewardedVideoNotLoaded(context, UnlockPlacement);
        return;
    }
    Advertising::ShowRewardVideo(
        context,
        [&context, gameSettings, songId, watch] { OpenPlayTrack(context, gameSettings, songId, watch); },
        [&context] { RewardedVideoNotLoaded(context, UnlockPlacement); });
}

void UIFinishScreen::OpenPlayTrack(Engine::Context& context,
                                   const std::shared_ptr<GameSettings>& gameSettings,
                                   const std::string& songId, const std::weak_ptr<bool>& watch) {
    // Saved first: the unlock stands whether or not the screen is still there to go on.
    if (gameSettings) {
        // Loaded again at the moment of the answer, so changes saved while the video ran are kept.
        if (const std::shared_ptr<DataSave> save = LoadSave(*gameSettings)) {
            save->GetContentTrackSave(songId).IsOpened = true;
            StoreSave(*gameSettings, save);
        }
    }
    // Sent only while the screen lives; its own SignalOnTrackClicked handler then opens the song
    // in the menu.
    if (AliveToken::IsAlive(watch)) context.Signals().Send(SignalOnTrackClicked(songId));
    AnalyticsHelper::EventRewardedVideoPlacement(UnlockPlacement, true);
}

// Adds the run's orbs to the save once more. For a run of 12, the save grows by 12, the run record
// becomes 24 and the label reads "+24".
void UIFinishScreen::OnClickDoubleOrbs() {
    if (doubled || !dataGameSession) return;
    Engine::Context& context = GetContext();
    if (!Advertising::IsRewardedVideoLoaded()) {
        RewardedVideoNotLoaded(context, DoublePlacement);
        return;
    }
    // The amount of this offer, whatever happens to the run record before the answer.
    const int32_t amount = dataGameSession->CollectedOrbsCount;
    const std::shared_ptr<GameSettings> gameSettings = settings;
    // The shared pointer keeps the run record alive until the answer, even if the screen has gone
    // by then.
    const std::shared_ptr<DataGameSession> run = dataGameSession;
    const std::weak_ptr<bool> watch = alive.Watch();
    Advertising::ShowRewardVideo(
        context,
        [this, watch, amount, gameSettings, run] {
            if (gameSettings) {
                if (const std::shared_ptr<DataSave> save = LoadSave(*gameSettings)) {
                    save->Orbs += amount;
                    AnalyticsHelper::EventIncomeOrbs("game", amount);
                    StoreSave(*gameSettings, save);
                }
            }
            // Doubled only if the record still holds the offered amount; a count that changed in
            // the meantime is left alone.
            if (run->CollectedOrbsCount == amount) run->CollectedOrbsCount = amount * 2;
            AnalyticsHelper::EventRewardedVideoPlacement(DoublePlacement, true);
            // The lines below use members through the captured screen pointer, so nothing above
            // this check may do so. The save, the run record and the analytics are handled first
            // because the reward does not depend on the screen.
            if (!AliveToken::IsAlive(watch)) return;
            doubled = true;
            if (PanelDoubleOrbs != nullptr) PanelDoubleOrbs->SetActive(false);
            SetOrbs(amount * 2);
        },
        [&context] { RewardedVideoNotLoaded(context, DoublePlacement); });
}

}  // namespace Lumenrun
