// What the game relies on of the ad network SDK: a singleton agent (the calls below) and a
// static event hub (`AdNetworkEvents`). Events are raised on the main thread. `LocalAdNetwork`
// is the stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/SdkEvent.hpp"

namespace Engine::Sdk {

enum class AdUnit { Interstitial, Banner, RewardedVideo };
enum class BannerPosition { Top, Bottom };

// Carried by the load-failed and show-failed events; a default-built one has code 0 and an empty
// description.
struct AdError {
    int32_t code = 0;
    std::string description;
};

// Reaches the rewarded-video reward and click handlers by const reference, so a handler that needs
// it after returning should keep its own copy.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int32_t rewardAmount = 0;
};

struct BannerSize {
    int32_t width = 0;
    int32_t height = 0;
    std::string description;
};

// Failures carry an `AdError`, the rewarded-video reward and click an `AdPlacement`, the
// availability change a bool, and the rest nothing. An interstitial reward is among the rest, so
// its handler gets no reward name or amount.
struct AdNetworkEvents {
    // Interstitials.
    SdkEvent<> onInterstitialAdReady;
    SdkEvent<const AdError&> onInterstitialAdLoadFailed;
    SdkEvent<> onInterstitialAdShowSucceeded;
    SdkEvent<const AdError&> onInterstitialAdShowFailed;
    SdkEvent<> onInterstitialAdClicked;
    SdkEvent<> onInterstitialAdOpened;
    SdkEvent<> onInterstitialAdClosed;
    SdkEvent<> onInterstitialAdRewarded;
    // Rewarded videos.
    SdkEvent<> onRewardedVideoAdOpened;
    SdkEvent<> onRewardedVideoAdClosed;
    SdkEvent<bool> onRewardedVideoAvailabilityChanged;
    SdkEvent<> onRewardedVideoAdStarted;
    SdkEvent<> onRewardedVideoAdEnded;
    SdkEvent<const AdPlacement&> onRewardedVideoAdRewarded;
    SdkEvent<const AdError&> onRewardedVideoAdShowFailed;
    SdkEvent<const AdPlacement&> onRewardedVideoAdClicked;
    // Banners.
    SdkEvent<> onBannerAdLoaded;
    SdkEvent<const AdError&> onBannerAdLoadFailed;
    SdkEvent<> onBannerAdClicked;
    SdkEvent<> onBannerAdLeftApplication;
    SdkEvent<> onBannerAdScreenDismissed;
    SdkEvent<> onBannerAdScreenPresented;
};

class IAdNetworkSdk {
public:
    virtual ~IAdNetworkSdk() = default;

    virtual AdNetworkEvents& Events() = 0;

    virtual void SetClientSideCallbacks(bool enabled) = 0;
    virtual std::string GetAdvertiserId() = 0;
    virtual void ValidateIntegration() = 0;
    // The id is a view, so an implementation that keeps it past the call must copy the text.
    virtual void SetUserId(std::string_view id) = 0;
    // The application key is a secret: implementations never log it.
    virtual void Init(std::string_view appKey, const std::vector<AdUnit>& adUnits) = 0;

    // Returns nothing, so a caller learns the outcome from `IsInterstitialReady` or from the ready
    // and load-failed events.
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;

    // Both overloads are pure, so a concrete class must override the two of them, with and without
    // a placement name.
    virtual void LoadBanner(const BannerSize& size, BannerPosition position) = 0;
    virtual void LoadBanner(const BannerSize& size, BannerPosition position,
                            std::string_view placementName) = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual void OnApplicationPause(bool isPaused) = 0;
};

}  // namespace Engine::Sdk
