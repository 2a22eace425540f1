// The menu scene's coordinator: start-up, the song list, the preview player, opening a song,
// rewards, importing the player's own music and navigation.
//
// - Created: keeps the screen awake, loads the save once and registers it (`InstanceBox`), so
//   every row pays from and reads the same `DataSave`.
// - Started: the list is always built. First launch (no `LastPlayedSongId`) opens the first
//   catalogue song at once, when the catalogue has one; an `Intent` "open_track" opens its song
//   (the intent is consumed); otherwise the preview of the last played song starts. A song id
//   that is neither an own track nor in the catalogue is logged and ignored wherever it comes
//   from. The save's one-time notice (a save set aside) is shown as a toast.
// - Preview (`SignalOnTrackPlay` / `SignalOnTrackPause`, only with `Session.PlaybackInMenu`): the
//   song's clip plays on `AudioSource`; a clip that arrives for a song no longer asked for is
//   dropped.
// - Opening a song (`SignalOnTrackClicked`): the loading screen with the song's name and the
//   fetch progress, then `ScenesMap.GameScene`; a failed fetch toasts "Track can't be
//   downloaded..." and hides the screen. A second open while one is loading is ignored.
// - Rewarded videos (unlock a song, add orbs, import): "Video isn't loaded..." when none is
//   ready. An answer that comes after the menu is gone still applies its save effect once (the
//   unlock, the orbs, the new own track) but touches no widget and opens nothing.
// - Importing (`OnClickLoadUserTrack` opens the file browser; `SignalUserTrackSelectResponse` and
//   `ImportFile` for a dropped file): "Importing...", the tempo (`StartTempoDetection`), the video,
//   `AddUserTrackSave`, then the new track opens. A file imported before opens its existing
//   track. A failed tempo shows "Error importing", which a tap or 2.5 s dismisses.
// - `SkipVideos` (development runs without ads) gives every reward at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameSettings.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/FileDroppedSignal.hpp"
#include "save/DataSave.hpp"

namespace Engine {
class AudioSource;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Lumenrun {

class MainMenuListAdapter;
class UITrackLoadScreen;

class MenuController
    : public ReceiverComponentOf<SignalOnTrackPlay, SignalOnTrackPause, SignalOnTrackClicked,
                                 SignalShowRewardedVideo, SignalUserTrackSelectResponse, SignalOnBpmDetected,
                                 SignalUpdateStatusBar, SignalOnTrackListEnabled, Engine::FileDroppedSignal> {
public:
    static constexpr const char* TrackNotDownloaded = "Track can't be downloaded...";
    static constexpr const char* VideoNotLoaded = "Video isn't loaded...";
    static constexpr const char* ImportingText = "Importing...";
    static constexpr const char* ImportErrorText = "Error importing";
    static constexpr const char* NotMusicText = "Not a music file: ";
    static constexpr float ImportErrorSeconds = 2.5f;
    static constexpr float ScrollBackSeconds = 1.5f;
    static constexpr float ScrollBackSpacing = 50.0f;

    bool IsOpenAllContent = false;
    Engine::AudioSource* AudioSource = nullptr;
    Engine::GameObject* FileBrowser = nullptr;
    UITrackLoadScreen* ScreenTrackLoading = nullptr;
    Engine::GameObject* TrackListScrollView = nullptr;
    Engine::GameObject* ImportingPanel = nullptr;
    MainMenuListAdapter* MenuListAdapter = nullptr;

    // Lists a folder in the file browser (the scene wires the browser; empty: the browser is only
    // shown).
    std::function<void(const std::string& folder)> ListFolder;
    // Opens an address in the system browser (the scene wires the platform's opener).
    std::function<void(const std::string& url)> OpenUrl;
    bool SkipVideos = false;

    void OnClickAddOrbs();
    void OnClickLoadUserTrack();
    void OnClickPP();
    // Stops the preview song (the settings' calibration plays its own clicks).
    void StopPreview();
    void OnClickSkinShop();
    void UpdateSkinsCounter();
    void UpdateTrackList();
    void UpdateOrbs();
    // Imports a music file (a file dropped on the window, or the browser's choice).
    void ImportFile(const std::string& filename);
    // A tap on the importing panel: closes it when it shows the error.
    void DismissImportError();
    void OpenScene(const std::string& name);

    const std::optional<std::string>& CurrentPlayingSongId() const { return CurrentPLayingSongId; }
    const std::shared_ptr<DataSave>& Save() const { return dataSaves; }

    void HandleSignal(const SignalOnTrackPlay& signal) override;
    void HandleSignal(const SignalOnTrackPause& signal) override;
    void HandleSignal(const SignalOnTrackClicked& signal) override;
    void HandleSignal(const SignalShowRewardedVideo& signal) override;
    void HandleSignal(const SignalUserTrackSelectResponse& signal) override;
    void HandleSignal(const SignalOnBpmDetected& signal) override;
    void HandleSignal(const SignalUpdateStatusBar& signal) override;
    void HandleSignal(const SignalOnTrackListEnabled& signal) override;
    // A music file dropped on the window is imported; other files are refused with a toast.
    void HandleSignal(const Engine::FileDroppedSignal& signal) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ContentPack* Content(bool isInit);
    bool IsKnownSong(const std::string& songId);
    void SaveData() const;
    void Toast(const std::string& message);
    void SetDisco(bool isDisco);
    void SetImportingText(const std::string& text);
    void AddImportedTrack(const std::string& filename, int32_t bpm);
    bool VideoReady() const;
    // Shows a rewarded video; the answers run even after the menu is gone (with `alive` false).
    void ShowVideo(std::function<void(bool alive)> watched, std::function<void(bool alive)> failed);

    std::shared_ptr<DataSave> dataSaves;
    std::vector<Engine::GameObject*> menuItems;
    std::shared_ptr<GameSettings> settings;
    std::optional<std::string> CurrentPLayingSongId;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool opening_ = false;
    bool importing_ = false;
    bool importError_ = false;
    std::optional<Engine::RoutineId> dismissTimer_;
};

// The own track already made from `filename` (the same file, however the path is written), or
// null.
const UserTrackSave* FindUserTrackOfFile(const DataSave& save, const std::string& filename);

}  // namespace Lumenrun
