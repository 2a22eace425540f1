// An ad source as the mediator sees it: initialisation as a routine, show requests, readiness
// answers, and 25 parameterless hooks that the mediator sets to its handlers before starting the
// provider. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Routine.hpp"
#include "platform/sdk/UserPropertiesTracker.hpp"
#include "services/AdTypes.hpp"

namespace Kelmora::Utils {

// Requests go in through the virtual methods and outcomes come back through the public hooks. A
// hook carries no data, so a handler must ask the provider for any detail it needs.
class AdsProvider {
public:
    using Hook = std::function<void()>;

    AdsProvider() = default;
    virtual ~AdsProvider() = default;
    // A copy would take the hooks along, and two sources would then call the same handlers.
    // Deleting the copy operations also leaves the class without moves, so a provider keeps its
    // address.
    AdsProvider(const AdsProvider&) = delete;
    AdsProvider& operator=(const AdsProvider&) = delete;

    Hook OnInitialized;
    Hook OnInterstitialRequest;
    Hook OnInterstitialRequestFailed;
    Hook OnInterstitialRequestSuccess;
    Hook OnInterstitialShowSuccess;
    Hook OnInterstitialShowFailed;
    Hook OnInterstitialClosed;
    Hook OnInterstitialRewareded;
    Hook OnInterstitialClicked;
    Hook OnRewardVideoOpened;
    Hook OnRewardVideoClosed;
    Hook OnRewardedVideoAvailabilityChanged;
    Hook OnRewardedVideoAdStarted;
    Hook OnRewardedVideoAdEnded;
    Hook OnRewardedVideoAdRewarded;
    Hook OnRewardedVideoAdShowFailed;
    Hook OnRewardedVideoAdClicked;
    Hook OnBannerOpen;
    Hook OnBannerWatched;
    Hook OnBannerAdLoaded;
    Hook OnBannerAdClicked;
    Hook OnBannerAdLoadFailed;
    Hook OnBannerAdLeftApplication;
    Hook OnBannerAdScreenDismissed;
    Hook OnBannerAdScreenPresented;

    virtual std::string Name() const = 0;
    // Run by the mediator as a routine on its component.
    virtual Engine::Routine Initialize(std::string keyIronsource,
                                       Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker) = 0;
    virtual void OnApplicationPaused(bool isPaused) = 0;
    virtual void OnEnabled() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardVideo() = 0;
    virtual void ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) = 0;
    virtual void ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                        const std::string& placementName) = 0;
    virtual void HideBannerAds() = 0;
    virtual void DestroyBannerAds() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual bool IsRewardVideoReady() = 0;
    virtual bool IsBannerReady() = 0;
    // Readiness and availability can differ: AdsIronSource answers IsRewardVideoReady with whether
    // it is initialised, but asks the SDK here.
    virtual bool IsRewardVideoAvailable() = 0;

protected:
    // Calling an empty std::function throws std::bad_function_call, so a hook that was not set is
    // skipped. The hook runs in place, so its handler must not assign to that same hook while it
    // runs.
    static void Raise(const Hook& hook) {
        if (hook) hook();
    }
};

}  // namespace Kelmora::Utils
