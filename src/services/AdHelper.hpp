// The ad mediator: one scene component for the whole run (kept across scene loads). Owns the ad
// providers, runs the interstitial and rewarded flows with their time-outs, retries and
// fall-backs, forwards the app's pause state, and sends one analytics event (through the
// AnalyticService, engine and Firebase) for each step. All of it on the main thread; the
// time-outs are routines on this component, waiting in game time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "platform/sdk/AdNetworkSdk.hpp"
#include "platform/sdk/AnalyticsValue.hpp"
#include "platform/sdk/UserPropertiesTracker.hpp"
#include "services/AdsProvider.hpp"

namespace Kelmora::Utils {

class AdHelper : public Engine::Component {
public:
    using Action = std::function<void()>;
    // Makes the provider of a name, or null for a name the mediator does not know.
    using ProviderFactory = std::function<std::unique_ptr<AdsProvider>(const std::string& name)>;

    static constexpr int32_t NumberRetryIntertitial = 3;

    // Providers are the ad network adapter over `adNetwork`.
    explicit AdHelper(Engine::Sdk::IAdNetworkSdk& adNetwork);
    explicit AdHelper(ProviderFactory factory) : factory_(std::move(factory)) {}

    // The mediator, or null (then the error "Adhelper instance is null, is this an error?" is logged).
    static AdHelper* Instance();
    // The one of the current engine context, or null.
    static AdHelper* Current();

    void Initialize(const std::string& keyIronsource,
                    Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker);
    void ShowInterstitial(Action successCallback, Action failCallback, ClickShowAdsType clickShowAdsType);
    void ShowRewardVideo(RewardType type, Action onWatched, Action onFailed);
    bool RewardVideoAvailable() const;
    int RewardVideoProviderCount() const { return static_cast<int>(rewardVideoProviders.size()); }
    bool LoadingRewardVideo() const { return openingRewardVideo; }
    AdsProvider* GetAdsProvider(const std::string& name) const;
    bool IsAdsProviderInitialized(const std::string& adsProviderName) const;
    void ShowBannerAds(RewardType type, AdsBannerPosition position, Action onWatched, Action onFailed);
    void ShowBannerAdsPlacement(RewardType type, AdsBannerPosition position, const std::string& placement,
                                Action onWatched, Action onFailed);
    void HideBannerAds();
    void DestroyBannerAds() {}

    static std::string ConvertTypeReward(RewardType rewardType);
    static std::string ConvertTypeClick(ClickShowAdsType clickShowAdsType);

    // Public hook handlers.
    void OnRewardVideoClicked();
    void OnInterstitialShowSuccess();
    void OnInterstitialShowFailed();

    // One per analytics event.
    void EventFullAdsEnter();
    void EventFullAdsClick();
    void EventFullAdsRequest();
    void EventFullAdsUserAllShow();
    void EventFullAdsRequestFinish();
    void EventFullAdsRequestFail(const std::string& error);
    void EventFullAdsShow();
    void EventFullAdsFinish();
    void EventFullAdsFailLoad();
    void EventVideoAdsEnter();
    void EventVideoAdsClick();
    void EventVideoAdsShow();
    void EventVideoAdsEnd();
    void EventVideoAdsFinish();
    void EventVideoAdsFailLoad();
    void EventBannerAdsShow();
    void EventBannerAdsClick();

    // Provider lists, for tests and the developer console.
    const std::vector<AdsProvider*>& InterstitialProviders() const { return interstitialProviders; }
    const std::vector<AdsProvider*>& RewardVideoProviders() const { return rewardVideoProviders; }
    ClickShowAdsType CurrentClickShowAdsType() const { return clickShowAdsType; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    void SetHooks(AdsProvider& provider);
    void OnAdsProviderInitialized();
    void OnInterstitialRequest();
    void OnInterstitialFailed();
    void OnInterstitialRequestSuccess();
    void OnInterstitialClosed();
    void OnInterstitialRewareded();
    void OnInterstitialClicked();
    void OnRewardVideoOpened();
    void OnRewardVideoClosed();
    void OnRewardedVideoAvailabilityChanged();
    void OnRewardedVideoAdStarted();
    void OnRewardedVideoAdEnded();
    void OnRewardVideoWatched();
    void OnRewardedVideoAdShowFailed();
    void OnBannerOpen() {}
    void OnBannerWatched();
    void OnBannerAdLoaded();
    void OnBannerAdClicked();
    void OnBannerAdLoadFailed();
    void OnBannerAdLeftAppApplication() {}
    void OnBannerAdScreenDismissed() {}
    void OnBannerAdScreenPresented() {}

    void StartRewardedShowAttempt();
    void CheckShowIntertitial();
    Engine::Routine TimeOutIntertitial();
    Engine::Routine TimeOutRewardAds(int32_t generation);
    Engine::Routine WaitRewardedVideo();
    void StopRoutineIfAny(Engine::RoutineId& id);
    std::string InterstitialProviderName() const;
    std::string RewardVideoProviderName() const;
    void Send(const std::string& name, const Engine::Sdk::EventParams& params = {});
    static void Call(const Action& action);

    Engine::ServiceRegistration registration_;  // while alive, in its context's services

    ProviderFactory factory_;
    std::vector<std::string> adsProviders{"IronSource"};
    std::map<std::string, std::unique_ptr<AdsProvider>> adsProvidersMap;
    int32_t nInitializedAdsProviders = 0;
    std::vector<AdsProvider*> interstitialProviders;
    int32_t iInterstitalProvider = 0;
    std::vector<AdsProvider*> rewardVideoProviders;
    int32_t iRewardVideoProvider = 0;
    RewardType typeReward = RewardType::Custom;
    bool openingRewardVideo = false;
    int32_t indexTimeout = 0;
    ClickShowAdsType clickShowAdsType = ClickShowAdsType::RewardVideoAds;
    Action onRewardVideoFailed, onRewardVideoWatched;
    Action onIntertitialFailed, onIntertitialWatched;
    Action onBannerFailed, onBannerWatched;
    Engine::RoutineId TimeOutIntertitialCoroutine;
    Engine::RoutineId TimeOutRewardAdsCoroutine;
    bool initialized = false;
    int32_t indexIntertitialAdsRetry = 0;
    Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker = nullptr;
};

}  // namespace Kelmora::Utils
