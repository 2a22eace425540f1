// The ad network adapter: initialises the ad network SDK for interstitials, banners and rewarded
// videos, keeps one interstitial preloaded, retries failed interstitial loads, and turns each SDK
// event into the matching provider hook. The build settings (`is_banner_active`,
// `is_intertitial_reward_active`) come from the live GameInitialManager, or their defaults when
// there is none. The application key is never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdk/AdNetworkSdk.hpp"
#include "services/AdsProvider.hpp"
#include "services/InitialSettingData.hpp"

namespace Kelmora::Utils {

class AdsIronSource : public AdsProvider {
public:
    static constexpr const char* NAME = "IronSource";
    static constexpr int32_t MAX_INTERSTITIAL_ATTEMPTS = 3;

    explicit AdsIronSource(Engine::Sdk::IAdNetworkSdk& sdk) : sdk_(sdk) {}
    ~AdsIronSource() override;

    std::string Name() const override { return NAME; }
    Engine::Routine Initialize(std::string keyIronsource,
                               Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker) override;
    void OnApplicationPaused(bool isPaused) override;
    void OnEnabled() override {}
    void ShowInterstitial() override;
    void ShowRewardVideo() override;
    void ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) override;
    void ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                const std::string& placementName) override;
    void HideBannerAds() override { sdk_.HideBanner(); }
    void DestroyBannerAds() override { sdk_.DestroyBanner(); }
    bool IsInterstitialReady() override { return initialized; }
    bool IsRewardVideoReady() override { return initialized; }
    // This adapter has no answer for banners; the mediator never asks.
    bool IsBannerReady() override { return false; }
    bool IsRewardVideoAvailable() override { return sdk_.IsRewardedVideoAvailable(); }

    // State, for tests and the developer console.
    bool Initialized() const { return initialized; }
    bool RequestingInterstitial() const { return requestingInterstitial; }
    bool ShowingInterstitial() const { return showingInterstitial; }
    int32_t InterstitialAttempts() const { return nInterstitialAttempts; }

private:
    static Lumenrun::InitialSettingData Settings();
    void SetupInterstitials();
    void SetupBanners();
    void SetupRewardedVideos();
    void RequestInterstial(bool thenShow);
    void ShowLoadedInterstitial();
    void OnInterstitialLoadFailed(const Engine::Sdk::AdError& error);
    template <class Event, class Handler>
    void Subscribe(Event& event, Handler handler);

    Engine::Sdk::IAdNetworkSdk& sdk_;
    std::string APP_KEY;
    bool initialized = false;
    int32_t nInterstitialAttempts = 0;
    bool showingInterstitial = false;
    bool requestingInterstitial = false;
    bool isIniBannerAds = false;
    bool isInitInterstitialAds = false;
    bool isInitRewardVideoAds = false;
    std::vector<std::function<void()>> unsubscribe_;
};

}  // namespace Kelmora::Utils
