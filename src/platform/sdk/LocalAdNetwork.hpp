// The local stand-in for the ad network SDK, configured by `assets/settings/AdNetwork.json`
// (every field optional; see AdNetworkSettings for the defaults):
//
//     {"network_available": true, "seed": 0,
//      "interstitial":   {"fill_rate": 0.9, "load_seconds_min": 0.5, "load_seconds_max": 2, "show_seconds":
//      5}, "rewarded_video": {"fill_rate": 0.85, "load_seconds_min": 1, "load_seconds_max": 3,
//      "show_seconds": 15,
//                         "retry_seconds": 10, "placement": "DefaultRewardedVideo",
//                         "reward_name": "Virtual Item", "reward_amount": 1},
//      "banner":         {"fill_rate": 0.9, "load_seconds_min": 0.5, "load_seconds_max": 1.5}}
//
// Behaviour, in the SDK's real time (the frame loop calls `Tick` with the engine's real time):
// - `Init` with an empty application key initialises nothing: every load then fails with code
//   508. Loads take a random delay in [min, max]; an unavailable network fails them with 520; a
//   load fills with the unit's fill rate, else fails with 509 "No ads to show".
// - Interstitials load on request; a load asked while one runs or one is shown does nothing.
//   Showing one that is not ready fails with 509.
// - Rewarded videos load on their own once their unit is initialised, and again after every show;
//   a load that does not fill retries after `retry_seconds`. Availability changes are reported.
// - A shown ad is a full-screen overlay (`IAdOverlay`, drawn by the interface; none in headless
//   runs) for `show_seconds`, with a close control (`CloseAd`) and a click area (`ClickAd`). An
//   interstitial reports opened, show succeeded, and closed at the end; a rewarded video opened,
//   started, and at its end ended, rewarded, closed. Closed early, a rewarded video grants nothing.
// - Every event is raised from `Tick` (never inside the call that caused it), so on the main
//   thread and on a later frame. While the app is paused nothing is raised.
// - Random draws use the stand-in's own generator (`seed`, 0 = from the system), never the game's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/sdk/AdNetworkSdk.hpp"

namespace Engine::Sdk {

struct AdUnitSettings {
    double fillRate = 1.0;
    double loadSecondsMin = 0.5;
    double loadSecondsMax = 2.0;
    double showSeconds = 5.0;
    double retrySeconds = 10.0;
};

struct AdNetworkSettings {
    bool networkAvailable = true;
    uint64_t seed = 0;
    std::string advertiserId;  // empty: a random one per run
    AdUnitSettings interstitial{0.9, 0.5, 2.0, 5.0, 10.0};
    AdUnitSettings rewardedVideo{0.85, 1.0, 3.0, 15.0, 10.0};
    AdUnitSettings banner{0.9, 0.5, 1.5, 0.0, 10.0};
    std::string placement = "DefaultRewardedVideo";
    std::string rewardName = "Virtual Item";
    int32_t rewardAmount = 1;

    // Missing fields keep the values above; a missing or malformed file is logged as a warning.
    static AdNetworkSettings Load(const std::filesystem::path& file);
};

enum class AdFormat { Interstitial, RewardedVideo };

// The seam for the interface: shows the full-screen ad and its close control. The overlay calls
// LocalAdNetwork::CloseAd when the player closes it and ClickAd when the player taps the ad.
class IAdOverlay {
public:
    virtual ~IAdOverlay() = default;
    virtual void Present(AdFormat format, double seconds) = 0;
    virtual void Dismiss() = 0;
};

class LocalAdNetwork : public IAdNetworkSdk {
public:
    LocalAdNetwork(AdNetworkSettings settings, std::function<double()> clock);

    AdNetworkEvents& Events() override { return events_; }
    void SetClientSideCallbacks(bool enabled) override { clientSideCallbacks_ = enabled; }
    std::string GetAdvertiserId() override { return advertiserId_; }
    void ValidateIntegration() override;
    void SetUserId(std::string_view id) override { userId_ = id; }
    void Init(std::string_view appKey, const std::vector<AdUnit>& adUnits) override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitial_ == State::Ready; }
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewardedAvailable_; }
    void ShowRewardedVideo() override;
    void LoadBanner(const BannerSize& size, BannerPosition position) override;
    void LoadBanner(const BannerSize& size, BannerPosition position, std::string_view placementName) override;
    void HideBanner() override { bannerVisible_ = false; }
    void DestroyBanner() override;
    void OnApplicationPause(bool isPaused) override { paused_ = isPaused; }

    // Runs what is due at `now` (seconds of the SDK's clock); called once per frame.
    void Tick(double now);
    // The overlay's controls.
    void CloseAd();
    void ClickAd();
    void SetOverlay(IAdOverlay* overlay) { overlay_ = overlay; }

    // Inspection for tests and the developer console.
    AdNetworkSettings& Settings() { return settings_; }
    bool Showing() const { return showing_.has_value(); }
    bool BannerVisible() const { return bannerVisible_; }
    bool ClientSideCallbacks() const { return clientSideCallbacks_; }
    const std::string& UserId() const { return userId_; }
    bool IsInitialized(AdUnit unit) const { return units_.contains(unit); }
    // Every unit initialisation, with the clock's time.
    const std::vector<std::pair<AdUnit, double>>& InitLog() const { return initLog_; }
    int InterstitialLoads() const { return interstitialLoads_; }

private:
    enum class State { None, Loading, Ready, Showing };
    struct Pending {
        double due;
        uint64_t seq;
        std::function<void()> action;
    };

    void After(double seconds, std::function<void()> action);
    double LoadDelay(const AdUnitSettings& unit);
    // Whether a load fills; fills `error` otherwise.
    bool Fill(AdUnit unit, const AdUnitSettings& settings, AdError& error);
    void LoadRewardedVideo(double delay);
    void StartShow(AdFormat format, double seconds);
    void FinishShow(uint64_t generation, bool watchedToEnd);

    AdNetworkSettings settings_;
    std::function<double()> clock_;
    AdNetworkEvents events_;
    std::mt19937_64 random_;
    std::string advertiserId_;
    std::string userId_;
    bool clientSideCallbacks_ = false;
    bool validKey_ = false;
    std::set<AdUnit> units_;
    std::vector<std::pair<AdUnit, double>> initLog_;
    State interstitial_ = State::None;
    int interstitialLoads_ = 0;
    bool rewardedAvailable_ = false;
    bool rewardedLoading_ = false;
    bool rewardedAvailabilityReported_ = false;
    bool bannerLoaded_ = false;
    bool bannerVisible_ = false;
    struct Show {
        AdFormat format;
        uint64_t generation;
    };
    std::optional<Show> showing_;
    uint64_t showGeneration_ = 0;
    IAdOverlay* overlay_ = nullptr;
    bool paused_ = false;
    double now_ = 0;
    uint64_t nextSeq_ = 1;
    std::vector<Pending> pending_;
};

}  // namespace Engine::Sdk
