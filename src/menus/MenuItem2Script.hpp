// The song row: title and artist, and one of four cards by the song's state:
//
// | State              | When                                                        | Card                |
// |--------------------|-------------------------------------------------------------|---------------------|
// | playable           | own track; price value 0; opened; SCORE with the earlier    | CardOpened (play    |
// |                    | SCORE song passed (a star)                                  | button, stars, best)|
// | locked by progress | SCORE >= 1, not opened, earlier SCORE song without stars    | CardLockedProgress  |
// | locked, orbs       | ORBS >= 1, not opened                                       | CardLockedOrbs      |
// | locked, video      | ADS >= 1, not opened                                        | CardLockedAds       |
//
// Artwork by interface version: UI 1 a record/dish preview button ("buttonPlayTrack/imageRecord"
// with "Image play" and "Image pause"), UI 2 the song's cover and coloured backgrounds (standard,
// most played, video, own track), UI 3 neither (a plain round preview button).
//
// Buttons: the dish (`OnClickPlayMusic`, preview on/off, only with previews in the menu), play
// (`OnClickPlay`: SignalOnTrackClicked), unlock by video (`OnClickBuyAds`: SignalShowRewardedVideo
// TRACK), unlock for orbs (`OnClickBuyOrbs`: pays from the registered DataSave, saves and plays;
// "Not enough ORBS" otherwise; a song already opened is played without paying again), and the
// locked card (`OnClickLockedItem`: the toast "Pass " + the earlier song's name).
//
// Binding reads in-memory data only and, once the row's texts have grown to their lengths,
// allocates nothing. The registered `DataSave` (else the save store's) is the one rows read and pay
// from. `ShowPreviewDish(false)` hides the preview button for rows shown outside the song list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameSettings.hpp"
#include "core/Price.hpp"
#include "menus/BaseMenuItem.hpp"

namespace Engine::UI {
class Animator;
class Image;
class Sprite;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class MenuItem2Script : public BaseMenuItem {
public:
    Engine::GameObject* PlayMusicAnimation = nullptr;
    Engine::UI::Animator* PlaybackAnimation = nullptr;
    Engine::UI::Text* TextTitle = nullptr;
    Engine::UI::Text* TextArtist = nullptr;
    Engine::UI::Text* TextBestScore = nullptr;
    Engine::UI::Text* TextOrbsPrice = nullptr;
    std::vector<Engine::GameObject*> StarImages;
    Engine::UI::Image* CoverImage = nullptr;
    Engine::GameObject* CoverOverlay = nullptr;
    Engine::GameObject* BackStandart = nullptr;
    Engine::GameObject* BackMostPlayed = nullptr;
    Engine::GameObject* BackAds = nullptr;
    Engine::GameObject* BackUserTrack = nullptr;
    Engine::GameObject* CardOpened = nullptr;
    Engine::GameObject* CardLockedProgress = nullptr;
    Engine::GameObject* CardLockedAds = nullptr;
    Engine::GameObject* CardLockedOrbs = nullptr;
    Engine::UI::Image* ButtonBackPlay = nullptr;
    std::shared_ptr<Engine::UI::Sprite> SpriteButtonStandart;
    std::shared_ptr<Engine::UI::Sprite> SpriteButtonUserTrack;
    std::shared_ptr<Engine::UI::Sprite> SpriteDishPlay;
    std::shared_ptr<Engine::UI::Sprite> SpriteDishEmpty;
    // The song's cover (the menu's art); unset: no covers.
    std::function<std::shared_ptr<Engine::UI::Sprite>(const TrackData&)> CoverFor;

    void UpdateState(const TrackData& trackData, const TrackSave* trackSave) override;
    void SetIsPlaying(std::string_view songId) override;
    void SetIsPlaying(bool isPlaying);
    void StartDisco(bool isDisco);
    void DisableLayouts();
    void SetTitle(std::string_view trackName);
    void SetScoreAndStars(const TrackSave* save);

    void OnClickPlayMusic();
    void OnClickPlay();
    void OnClickBuyAds();
    void OnClickBuyOrbs();
    void OnClickLockedItem();

    // Shows or hides the preview button (the dish).
    void ShowPreviewDish(bool shown);

    void HandleSignal(const SignalOnTrackPlay& signal) override;
    void HandleSignal(const SignalOnTrackPause& signal) override;

    bool UI1() const;
    bool UI2() const;
    bool UI3() const;

    const std::string& SongId() const { return songId; }
    bool IsPlaying() const { return isPlaying; }
    const std::string& PrevLockedTrackName() const { return prevLockedTrackName; }

private:
    std::shared_ptr<GameSettings> settings;
    std::string trackName;
    std::string songId;
    bool isPlaying = false;
    Price price;
    std::string prevLockedTrackName;
    Engine::GameObject* playImage = nullptr;
    Engine::GameObject* pauseImage = nullptr;
    std::optional<bool> disco_;  // the trigger last set, so that rebinding sets none again
};

// The save the rows read and pay from: the registered DataSave, else the save store's (loaded at
// the settings' path). Null only without either.
std::shared_ptr<DataSave> MenuDataSave();

}  // namespace Lumenrun
