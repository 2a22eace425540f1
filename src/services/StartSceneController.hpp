// The start scene's controller: shows the splash, waits for the remote configuration, then
// downloads the remote song catalogue when needed and opens the menu scene.
//
// - At creation: stores the active scene's name under "lastLoadedScene", shows `SplashScreen` and
//   sets the target frame rate to GameSettings.TargetFrameRate.
// - It moves on once, at the first of: SignalOnContentUrlFetched; a failed dependency check
//   (onCheckFirebaseDependencyFinish(false)); no FirebaseManager or its remote configuration
//   switched off; `WaitLimitSeconds` of real time since its first frame (on the engine's clock and
//   on the wall clock: headless frames may run ahead of the services' worker threads). Session keeps whatever
//   was copied by then (its defaults otherwise).
// - Moving on runs the next-scene routine: in a content-tool build it hands over to
//   `ContentToolStart`. Otherwise, with an http(s) Session.ContentUrl whose catalogue is not stored yet (no
//   "fetched_content.csv" in the data folder, one that does not parse, or one fetched from
//   another address than the one recorded under `FetchedUrlKey`), it downloads it: at most
//   `DownloadLimitSeconds` of real time, parsed as a catalogue before it is kept, written
//   atomically. Any failure is logged and the old file (if any) stays. Then the menu scene of the
//   interface version opens.
// - `AppsFlyerTrackerCallbacks` writes "AppsFlyerTrackerCallbacks" to the log.
#pragma once

#include <chrono>
#include <functional>

#include <filesystem>
#include <string>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/sdk/SdkEvent.hpp"

namespace Lumenrun {

class StartSceneController : public ReceiverComponentOf<SignalOnContentUrlFetched> {
public:
    static constexpr double WaitLimitSeconds = 10.0;
    static constexpr double DownloadLimitSeconds = 15.0;
    static constexpr const char* LastLoadedSceneKey = "lastLoadedScene";
    static constexpr const char* FetchedUrlKey = "fetched_content_url";

    Engine::GameObject* SplashScreen = nullptr;
    // The content tool's start-up that a content-tool build hands over to (it opens the
    // content-tool scene itself); without one the content-tool scene opens at once.
    std::function<void()> ContentToolStart;

    void AppsFlyerTrackerCallbacks();
    void HandleSignal(const SignalOnContentUrlFetched& signal) override;

    // Whether the next-scene routine has started.
    bool MovedOn() const { return movedOn_; }
    // The scene the routine opened (empty until then).
    const std::string& NextScene() const { return nextScene_; }

    // Whether the stored catalogue at `file` may be kept for `url`.
    static bool StoredCatalogueCurrent(const std::filesystem::path& file, const std::string& url,
                                       const std::string& storedUrl);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void MoveOn(const std::string& reason);
    Engine::Routine LoadNextScene();
    Engine::Routine Download(std::string url, std::filesystem::path file);
    void Open(const std::string& scene);

    Engine::Sdk::SdkEvent<bool>::Id dependencyHandler_ = 0;
    // Seconds of real time since the given starts (see the .cpp: engine and wall clock).
    double ElapsedSince(double engineStart, std::chrono::steady_clock::time_point wallStart) const;

    double startedAt_ = 0;
    std::chrono::steady_clock::time_point startedAtWall_;
    bool started_ = false;
    bool movedOn_ = false;
    std::string nextScene_;
};

}  // namespace Lumenrun
