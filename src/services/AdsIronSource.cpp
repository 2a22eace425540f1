#include "services/AdsIronSource.hpp"

#include "core/Development.hpp"
#include "platform/engine/Log.hpp"
#include "services/GameInitialManager.hpp"

namespace Kelmora::Utils {

using Common::Development;
using Engine::Sdk::AdError;
using Engine::Sdk::AdPlacement;
using Engine::Sdk::AdUnit;

namespace {
std::string Flag(bool value) {
    return value ? "True" : "False";
}
}  // namespace

AdsIronSource::~AdsIronSource() {
    for (auto& unsubscribe : unsubscribe_) unsubscribe();
}

template <class Event, class Handler>
void AdsIronSource::Subscribe(Event& event, Handler handler) {
    const auto id = event.Subscribe(std::move(handler));
    unsubscribe_.push_back([&event, id] { event.Unsubscribe(id); });
}

Lumenrun::InitialSettingData AdsIronSource::Settings() {
    const auto* manager = Lumenrun::GameInitialManager::Current();
    const auto* settings = manager != nullptr ? manager->InitSettingData() : nullptr;
    return settings != nullptr ? *settings : Lumenrun::InitialSettingData{};
}

Engine::Routine AdsIronSource::Initialize(std::string keyIronsource,
                                          Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker) {
    APP_KEY = std::move(keyIronsource);
    Development::Log("Ads - Initializing IronSource:", Engine::LogLevel::Warning);
    initialized = false;
    const Lumenrun::InitialSettingData settings = Settings();
    try {
        sdk_.SetClientSideCallbacks(true);
        const std::string id = sdk_.GetAdvertiserId();
        Development::Log("Ads - IronSource Advertiser Id : " + id);
        Development::Log("Ads - IronSource validateIntegration");
        sdk_.ValidateIntegration();
        Development::Log("Ads - IronSource Init");
        sdk_.SetUserId(id);
        SetupInterstitials();
        if (settings.is_banner_active) SetupBanners();
        if (settings.is_intertitial_reward_active)
            Engine::Log::Info("Ads init notthing");
        else
            SetupRewardedVideos();
        OnEnabled();
        initialized = true;
        if (userPropertiesTracker != nullptr) userPropertiesTracker->SetUserId(id);
    } catch (const std::exception&) {
        // The provider then answers not ready; the mediator lists it for nothing.
    }
    Raise(OnInitialized);

    co_await Engine::WaitForSeconds(1.0);
    try {
        RequestInterstial(false);
    } catch (const std::exception&) {
    }
    if (!settings.is_intertitial_reward_active) co_return;

    co_await Engine::WaitForSeconds(1.0);
    SetupRewardedVideos();
}

void AdsIronSource::SetupInterstitials() {
    if (isInitInterstitialAds) return;
    isInitInterstitialAds = true;
    sdk_.Init(APP_KEY, {AdUnit::Interstitial});
    auto& e = sdk_.Events();
    Subscribe(e.onInterstitialAdReady, [this] {
        Development::Log("Ads - IronSource interstitial ready");
        requestingInterstitial = false;
        if (showingInterstitial) ShowLoadedInterstitial();
        Raise(OnInterstitialRequestSuccess);
    });
    Subscribe(e.onInterstitialAdLoadFailed,
              [this](const AdError& error) { OnInterstitialLoadFailed(error); });
    Subscribe(e.onInterstitialAdShowSucceeded, [this] {
        Development::Log("Ads - IronSource interstitial shown");
        Raise(OnInterstitialShowSuccess);
    });
    Subscribe(e.onInterstitialAdShowFailed, [this](const AdError& error) {
        Development::Log("Ads - IronSource interstitial not shown, code :  " + std::to_string(error.code) +
                         ", description : " + error.description);
        Raise(OnInterstitialRequestFailed);
        RequestInterstial(false);
    });
    Subscribe(e.onInterstitialAdClicked, [this] {
        Development::Log("Ads - IronSource interstitial clicked");
        Raise(OnInterstitialClicked);
    });
    Subscribe(e.onInterstitialAdOpened, [] { Development::Log("Ads - IronSource interstitial opened"); });
    Subscribe(e.onInterstitialAdClosed, [this] {
        Development::Log("Ads - IronSource interstitial closed");
        Raise(OnInterstitialClosed);
        RequestInterstial(false);
    });
    Subscribe(e.onInterstitialAdRewarded, [this] {
        Development::Log("Ads - IronSource interstitial rewarded");
        Raise(OnInterstitialRewareded);
    });
}

void AdsIronSource::SetupBanners() {
    if (isIniBannerAds || !Settings().is_banner_active) return;
    isIniBannerAds = true;
    sdk_.Init(APP_KEY, {AdUnit::Banner});
    auto& e = sdk_.Events();
    Subscribe(e.onBannerAdLoaded, [this] {
        Development::Log("Ads - IronSource banner loaded");
        Raise(OnBannerAdLoaded);
    });
    Subscribe(e.onBannerAdLoadFailed, [this](const AdError&) {
        Development::Log("Ads - IronSource banner loaded fail");
        Raise(OnBannerAdLoadFailed);
    });
    Subscribe(e.onBannerAdClicked, [this] {
        Development::Log("Ads - IronSource banner click");
        Raise(OnBannerAdClicked);
    });
    Subscribe(e.onBannerAdLeftApplication, [this] {
        Development::Log("Ads - IronSource banner left");
        Raise(OnBannerAdLeftApplication);
    });
    Subscribe(e.onBannerAdScreenDismissed, [this] {
        Development::Log("Ads - IronSource banner dissmiss");
        Raise(OnBannerAdScreenDismissed);
    });
    Subscribe(e.onBannerAdScreenPresented, [this] {
        Development::Log("Ads - IronSource banner present");
        Raise(OnBannerAdScreenPresented);
    });
}

void AdsIronSource::SetupRewardedVideos() {
    if (isInitRewardVideoAds) return;
    isInitRewardVideoAds = true;
    sdk_.Init(APP_KEY, {AdUnit::RewardedVideo});
    auto& e = sdk_.Events();
    Subscribe(e.onRewardedVideoAdOpened, [this] {
        Development::Log("Ads - IronSource rewarded video opened");
        Raise(OnRewardVideoOpened);
    });
    Subscribe(e.onRewardedVideoAdClosed, [this] {
        Development::Log("Ads - IronSource rewarded video closed");
        Raise(OnRewardVideoClosed);
    });
    Subscribe(e.onRewardedVideoAvailabilityChanged, [this](bool available) {
        Development::Log("Ads - IronSource rewarded video ready = " + Flag(available));
        Raise(OnRewardedVideoAvailabilityChanged);
    });
    Subscribe(e.onRewardedVideoAdStarted, [this] {
        Development::Log("Ads - IronSource rewarded video started");
        Raise(OnRewardedVideoAdStarted);
    });
    Subscribe(e.onRewardedVideoAdEnded, [this] {
        Development::Log("Ads - IronSource rewarded video ended");
        Raise(OnRewardedVideoAdEnded);
    });
    Subscribe(e.onRewardedVideoAdRewarded, [this](const AdPlacement& placement) {
        Development::Log("Ads - IronSource rewarded video rewarded: amount = " +
                         std::to_string(placement.rewardAmount) + " name = " + placement.rewardName);
        Raise(OnRewardedVideoAdRewarded);
    });
    Subscribe(e.onRewardedVideoAdShowFailed, [this](const AdError& error) {
        Development::Log("Ads - IronSource rewarded video failed, code :  " + std::to_string(error.code) +
                         ", description : " + error.description);
        Raise(OnRewardedVideoAdShowFailed);
    });
    Subscribe(e.onRewardedVideoAdClicked, [this](const AdPlacement&) {
        Development::Log("Ads - IronSource rewarded video clicked");
        Raise(OnRewardedVideoAdClicked);
    });
}

void AdsIronSource::OnApplicationPaused(bool isPaused) {
    try {
        sdk_.OnApplicationPause(isPaused);
    } catch (const std::exception&) {
    }
}

void AdsIronSource::ShowInterstitial() {
    // A load is under way: it shows on arrival when it was asked to, and stays a preload otherwise.
    if (showingInterstitial || requestingInterstitial) return;
    if (sdk_.IsInterstitialReady()) {
        showingInterstitial = false;
        ShowLoadedInterstitial();
    } else {
        RequestInterstial(true);
    }
}

void AdsIronSource::ShowLoadedInterstitial() {
    showingInterstitial = false;
    try {
        sdk_.ShowInterstitial();
        Raise(OnInterstitialClicked);
    } catch (const std::exception&) {
        Raise(OnInterstitialRequestFailed);
    }
}

void AdsIronSource::RequestInterstial(bool thenShow) {
    nInterstitialAttempts = 0;
    showingInterstitial = thenShow;
    requestingInterstitial = true;
    sdk_.LoadInterstitial();
}

void AdsIronSource::OnInterstitialLoadFailed(const AdError& error) {
    Development::Log("Ads - IronSource interstitial not loaded, code: " + std::to_string(error.code) +
                     ", description : " + error.description);
    ++nInterstitialAttempts;
    if (nInterstitialAttempts < MAX_INTERSTITIAL_ATTEMPTS) {
        sdk_.LoadInterstitial();
    } else {
        showingInterstitial = false;
        requestingInterstitial = false;
    }
    Raise(OnInterstitialRequestFailed);
}

void AdsIronSource::ShowRewardVideo() {
    try {
        if (sdk_.IsRewardedVideoAvailable())
            sdk_.ShowRewardedVideo();
        else
            Raise(OnRewardedVideoAdShowFailed);
    } catch (const std::exception&) {
        Raise(OnRewardedVideoAdShowFailed);
    }
}

void AdsIronSource::ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) {
    Development::Log("[AdsIronSource] show banner");
    try {
        sdk_.LoadBanner({size.width, size.height, size.description},
                        position == AdsBannerPosition::TOP ? Engine::Sdk::BannerPosition::Top
                                                           : Engine::Sdk::BannerPosition::Bottom);
    } catch (const std::exception&) {
        Raise(OnBannerAdLoadFailed);
    }
}

void AdsIronSource::ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                           const std::string& placementName) {
    Development::Log("[AdsIronSource] show banner");
    try {
        sdk_.LoadBanner({size.width, size.height, size.description},
                        position == AdsBannerPosition::TOP ? Engine::Sdk::BannerPosition::Top
                                                           : Engine::Sdk::BannerPosition::Bottom,
                        placementName);
    } catch (const std::exception&) {
        Raise(OnBannerAdLoadFailed);
    }
}

}  // namespace Kelmora::Utils
