// The finish screen: shown at game over (UIController shows its panel). It shows the run's score,
// stars and orbs, offers to double the orbs for a rewarded video, the next song and up to two
// further songs of the catalogue, and sends the player to the menu with the chosen song.
//
// When enabled (on the signal bus while enabled; DataGameSession and GameSettings from the
// registry):
// - stars: star k shown when the run's fraction of the song reaches k / 3 (a finished level has 1);
// - `PanelDoubleOrbs` shown when the run collected orbs; `TextOrbs` "+" and the run's orbs;
// - both offer rows hidden; `TextScore` the run's score; the log "Finish screen: score S, orbs O";
// - after an own track nothing more; else the next song (`IsNextAvailable`; `ButtonNext` shown
//   only when there is one) and the offers: the later songs of the catalogue in order that are
//   opened in the save, priced in ORBS within the saved orbs, priced in SCORE at 0 or after a
//   passed earlier SCORE song, or priced in ADS; the first two go into the rows (when the menu's
//   rows are registered, see ITrackOfferRows). A song not in the catalogue has no next song and no
//   offers.
// - `OnClickNext()`: logs "NEXT"; with a next song, leaves Intent "open_track" ("song_id") in the
//   session and loads the menu scene.
// - SignalOnTrackClicked (a row's play): the same Intent for that song and the menu.
// - SignalShowRewardedVideo TRACK (a row's unlock by video): without an ad network at once, else
//   after a watched video, `OpenPlayTrack`: the song's record opened and saved, then (while the
//   screen exists) SignalOnTrackClicked, and EventRewardedVideoPlacement("finish_screen_unlock_track",
//   true); a missing or failed video gives the not-loaded toast and event.
// - `OnClickDoubleOrbs()`: the amount is the run's orbs when the offer is taken; a watched video adds
//   it to the saved orbs once more (saved, EventIncomeOrbs("game", amount)), then, while the
//   screen exists, hides the offer, doubles the run's count and shows it. After the doubling,
//   presses do nothing (a press while a video runs starts none: the ad facade answers neither).
//   No video: the not-loaded toast.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "presentation/ITrackOfferRows.hpp"
#include "presentation/RewardedOffers.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class ContentPack;
class DataGameSession;
class DataSave;
class GameSettings;

class UIFinishScreen : public ReceiverComponentOf<SignalOnTrackClicked, SignalShowRewardedVideo> {
public:
    static constexpr const char* UnlockPlacement = "finish_screen_unlock_track";
    static constexpr const char* DoublePlacement = "double_result";

    Engine::UI::Text* TextScore = nullptr;
    // The song's title and artist (Session.LastKnownTrackName); may be absent.
    Engine::UI::Text* TextTrackName = nullptr;
    Engine::UI::Text* TextArtist = nullptr;
    std::array<Engine::GameObject*, 3> Stars{};
    Engine::UI::Text* TextOrbs = nullptr;
    Engine::GameObject* PanelDoubleOrbs = nullptr;
    Engine::GameObject* ButtonNext = nullptr;
    // Where the two offer rows go (their parents; rows are made on first use).
    Engine::Transform* TrackOfferFirstSlot = nullptr;
    Engine::Transform* TrackOfferSecondSlot = nullptr;
    // Holds the offers; shown only while a row shows a song (may be absent).
    Engine::GameObject* OffersPanel = nullptr;

    void SetProgress();
    void SetOrbs(int32_t orbs);
    void OnClickNext();
    void OnClickDoubleOrbs();

    // The song after the selected one that the next-song button opens: none after an own track,
    // for a song not in the catalogue or never passed; else the first later song that is opened or
    // priced in SCORE.
    static bool IsNextAvailable(std::optional<std::string>& nextId);
    static std::optional<std::string> NextSong(const ContentPack& content, DataSave& dataSave,
                                               const std::string& songId);
    // The songs the finish screen offers after `songId` (at most two), in catalogue order.
    static std::vector<const TrackData*> Offers(const ContentPack& content, const DataSave& dataSave,
                                                const std::string& songId);

    const std::optional<std::string>& NextSongId() const { return nextSongId; }
    // The songs in the offer rows (empty ids for hidden rows).
    const std::array<std::string, 2>& OfferedSongs() const { return offered; }

    void HandleSignal(const SignalOnTrackClicked& signal) override;
    void HandleSignal(const SignalShowRewardedVideo& signal) override;

protected:
    void OnEnable() override;

private:
    // Saves the song opened, then, while the screen exists, opens it. Touches no member: it may run
    // after the screen is gone.
    static void OpenPlayTrack(Engine::Context& context, const std::shared_ptr<GameSettings>& gameSettings,
                              const std::string& songId, const std::weak_ptr<bool>& watch);
    void ShowOffers();
    ITrackOfferRow* Row(std::size_t i);

    std::shared_ptr<GameSettings> settings;
    std::shared_ptr<DataGameSession> dataGameSession;
    std::optional<std::string> nextSongId;
    std::array<std::unique_ptr<ITrackOfferRow>, 2> rows;
    std::array<std::string, 2> offered;
    bool doubled = false;
    AliveToken alive;
};

// Leaves Intent "open_track" with "song_id" = `songId` in the session and loads the menu scene.
void OpenTrackInMenu(Engine::Context& context, const std::string& songId);

}  // namespace Lumenrun
