#include "services/AdHelper.hpp"

#include "core/Development.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/AdsIronSource.hpp"
#include "services/AnalyticService.hpp"
#include "services/CustomEvent.hpp"

namespace Kelmora::Utils {

using Common::Development;

namespace {
std::string Flag(bool value) {
    return value ? "True" : "False";
}
}  // namespace

AdHelper::AdHelper(Engine::Sdk::IAdNetworkSdk& adNetwork)
    : factory_([&adNetwork](const std::string& name) -> std::unique_ptr<AdsProvider> {
          if (name == AdsIronSource::NAME) return std::make_unique<AdsIronSource>(adNetwork);
          return nullptr;
      }) {}

AdHelper* AdHelper::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<AdHelper>() : nullptr;
}

AdHelper* AdHelper::Instance() {
    AdHelper* instance = Current();
    if (instance == nullptr) Engine::Log::Error("Adhelper instance is null, is this an error?");
    return instance;
}

void AdHelper::Awake() {
    Engine::Services& services = GetContext().Services();
    if (AdHelper* other = services.Find<AdHelper>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<AdHelper>(*this);
    if (gameObject().transform().Parent() == nullptr) GetContext().Objects().DontDestroyOnLoad(gameObject());
}

void AdHelper::OnDestroy() {
    registration_.Reset();
}

void AdHelper::OnApplicationPause(bool paused) {
    for (auto& [name, provider] : adsProvidersMap) provider->OnApplicationPaused(paused);
}

void AdHelper::Call(const Action& action) {
    // A copy: the action may replace the stored callbacks (a new request) while it runs.
    if (Action copy = action) copy();
}

void AdHelper::StopRoutineIfAny(Engine::RoutineId& id) {
    if (id) StopRoutine(id);
}

std::string AdHelper::InterstitialProviderName() const {
    return iInterstitalProvider >= 0 &&
                   iInterstitalProvider < static_cast<int32_t>(interstitialProviders.size())
               ? interstitialProviders[iInterstitalProvider]->Name()
               : std::string();
}

std::string AdHelper::RewardVideoProviderName() const {
    return iRewardVideoProvider >= 0 &&
                   iRewardVideoProvider < static_cast<int32_t>(rewardVideoProviders.size())
               ? rewardVideoProviders[iRewardVideoProvider]->Name()
               : std::string();
}

// ---- Initialisation -------------------------------------------------------------------------

void AdHelper::Initialize(const std::string& keyIronsource, Engine::Sdk::IUserPropertiesTracker* tracker) {
    if (initialized) return;
    initialized = true;
    userPropertiesTracker = tracker;
    if (!adsProvidersMap.empty()) return;
    for (const auto& name : adsProviders)
        if (auto provider = factory_ ? factory_(name) : nullptr) adsProvidersMap[name] = std::move(provider);
    nInitializedAdsProviders = 0;
    for (auto& [name, provider] : adsProvidersMap) {
        SetHooks(*provider);
        StartRoutine(provider->Initialize(keyIronsource, nullptr));
    }
}

void AdHelper::SetHooks(AdsProvider& p) {
    p.OnInitialized = [this] { OnAdsProviderInitialized(); };
    p.OnInterstitialRequest = [this] { OnInterstitialRequest(); };
    p.OnInterstitialRequestFailed = [this] { OnInterstitialFailed(); };
    p.OnInterstitialRequestSuccess = [this] { OnInterstitialRequestSuccess(); };
    p.OnInterstitialShowSuccess = [this] { OnInterstitialShowSuccess(); };
    p.OnInterstitialShowFailed = [this] { OnInterstitialShowFailed(); };
    p.OnInterstitialClosed = [this] { OnInterstitialClosed(); };
    p.OnInterstitialRewareded = [this] { OnInterstitialRewareded(); };
    p.OnInterstitialClicked = [this] { OnInterstitialClicked(); };
    p.OnRewardVideoOpened = [this] { OnRewardVideoOpened(); };
    p.OnRewardVideoClosed = [this] { OnRewardVideoClosed(); };
    p.OnRewardedVideoAvailabilityChanged = [this] { OnRewardedVideoAvailabilityChanged(); };
    p.OnRewardedVideoAdStarted = [this] { OnRewardedVideoAdStarted(); };
    p.OnRewardedVideoAdEnded = [this] { OnRewardedVideoAdEnded(); };
    p.OnRewardedVideoAdRewarded = [this] { OnRewardVideoWatched(); };
    p.OnRewardedVideoAdShowFailed = [this] { OnRewardedVideoAdShowFailed(); };
    p.OnRewardedVideoAdClicked = [this] { OnRewardVideoClicked(); };
    p.OnBannerOpen = [this] { OnBannerOpen(); };
    p.OnBannerWatched = [this] { OnBannerWatched(); };
    p.OnBannerAdLoaded = [this] { OnBannerAdLoaded(); };
    p.OnBannerAdClicked = [this] { OnBannerAdClicked(); };
    p.OnBannerAdLoadFailed = [this] { OnBannerAdLoadFailed(); };
    p.OnBannerAdLeftApplication = [this] { OnBannerAdLeftAppApplication(); };
    p.OnBannerAdScreenDismissed = [this] { OnBannerAdScreenDismissed(); };
    p.OnBannerAdScreenPresented = [this] { OnBannerAdScreenPresented(); };
}

void AdHelper::OnAdsProviderInitialized() {
    ++nInitializedAdsProviders;
    if (nInitializedAdsProviders != static_cast<int32_t>(adsProvidersMap.size())) return;
    for (const auto& name : adsProviders) {
        AdsProvider* provider = GetAdsProvider(name);
        if (provider == nullptr) {
            Development::Log("Ads - Ads provider " + name + " won't be used");
            continue;
        }
        if (provider->IsInterstitialReady()) interstitialProviders.push_back(provider);
        if (provider->IsRewardVideoReady()) rewardVideoProviders.push_back(provider);
    }
}

AdsProvider* AdHelper::GetAdsProvider(const std::string& name) const {
    const auto it = adsProvidersMap.find(name);
    return it == adsProvidersMap.end() ? nullptr : it->second.get();
}

bool AdHelper::IsAdsProviderInitialized(const std::string& adsProviderName) const {
    AdsProvider* provider = GetAdsProvider(adsProviderName);
    return provider != nullptr && provider->IsInterstitialReady();
}

bool AdHelper::RewardVideoAvailable() const {
    for (AdsProvider* provider : rewardVideoProviders)
        if (provider->IsRewardVideoAvailable()) return true;
    return false;
}

// ---- Interstitials --------------------------------------------------------------------------

void AdHelper::ShowInterstitial(Action successCallback, Action failCallback, ClickShowAdsType type) {
    Development::Log("Ads - Trigger interstitial");
    EventFullAdsEnter();
    clickShowAdsType = type;
    onIntertitialFailed = std::move(failCallback);
    onIntertitialWatched = std::move(successCallback);
    indexIntertitialAdsRetry = 0;
    TimeOutIntertitialCoroutine = StartRoutine(TimeOutIntertitial());
    if (interstitialProviders.empty()) {
        Development::Log("Ads - There is no interstitial provider");
        return;
    }
    EventFullAdsClick();
    EventFullAdsRequest();
    iInterstitalProvider = 0;
    interstitialProviders[0]->ShowInterstitial();
    EventFullAdsUserAllShow();
}

Engine::Routine AdHelper::TimeOutIntertitial() {
    co_await Engine::WaitForSeconds(3.0);
    ++indexIntertitialAdsRetry;
    iInterstitalProvider = 0;
    if (!interstitialProviders.empty()) interstitialProviders[0]->ShowInterstitial();
    if (indexIntertitialAdsRetry <= NumberRetryIntertitial) {
        TimeOutIntertitialCoroutine = StartRoutine(TimeOutIntertitial());
        co_return;
    }
    EventFullAdsFailLoad();
    indexIntertitialAdsRetry = 0;
    StopRoutineIfAny(TimeOutIntertitialCoroutine);
    Call(onIntertitialFailed);
}

void AdHelper::OnInterstitialRequest() {
    Development::Log("Ads - OnInterstitialRequest");
    EventFullAdsRequestFail("Request fail");
}

void AdHelper::OnInterstitialFailed() {
    Development::Log("Ads - Cannot open interstitial from ");
    indexTimeout = 0;
    ++iInterstitalProvider;
    StopRoutineIfAny(TimeOutRewardAdsCoroutine);
    if (iInterstitalProvider < static_cast<int32_t>(interstitialProviders.size())) {
        Development::Log("Ads - Try to open interstitial from " + InterstitialProviderName());
        interstitialProviders[iInterstitalProvider]->ShowInterstitial();
    } else {
        Development::Log("Ads - Opening interstitial completely failed");
    }
    if (onIntertitialFailed) {
        Call(onIntertitialFailed);
        EventFullAdsFailLoad();
    }
}

void AdHelper::OnInterstitialRequestSuccess() {
    Development::Log("Ads - OnInterstitialRequestSuccess");
    EventFullAdsRequestFinish();
}

void AdHelper::OnInterstitialShowSuccess() {
    Development::Log("Ads - OnInterstitialShowSuccess");
    StopRoutineIfAny(TimeOutIntertitialCoroutine);
    EventFullAdsShow();
}

void AdHelper::OnInterstitialShowFailed() {
    Development::Log("Ads - OnInterstitialShowFailed");
    StopRoutineIfAny(TimeOutIntertitialCoroutine);
    EventFullAdsFailLoad();
}

void AdHelper::OnInterstitialClosed() {
    Development::Log("Ads - OnInterstitialClosed");
    StopRoutineIfAny(TimeOutIntertitialCoroutine);
    if (iInterstitalProvider >= 0 &&
        iInterstitalProvider < static_cast<int32_t>(interstitialProviders.size()))
        EventFullAdsFinish();
    Call(onIntertitialWatched);
}

void AdHelper::OnInterstitialRewareded() {
    Development::Log("Ads - OnInterstitialRewareded");
}

void AdHelper::OnInterstitialClicked() {
    Development::Log("Ads - OnInterstitialClicked");
}

// ---- Rewarded videos ------------------------------------------------------------------------

void AdHelper::ShowRewardVideo(RewardType type, Action onWatched, Action onFailed) {
    clickShowAdsType = ClickShowAdsType::RewardVideoAds;
    EventVideoAdsEnter();
    if (openingRewardVideo) return;
    onRewardVideoFailed = std::move(onFailed);
    onRewardVideoWatched = std::move(onWatched);
    typeReward = type;
    if (rewardVideoProviders.empty()) {
        Development::Log("Ads - There is no rewarded video provider");
        return;
    }
    openingRewardVideo = true;
    StartRewardedShowAttempt();
    ++indexTimeout;
    TimeOutRewardAdsCoroutine = StartRoutine(TimeOutRewardAds(indexTimeout));
}

void AdHelper::StartRewardedShowAttempt() {
    EventVideoAdsClick();
    iRewardVideoProvider = 0;
    Development::Log("Ads - Opening rewarded video from " + RewardVideoProviderName());
    if (!rewardVideoProviders.empty()) rewardVideoProviders[0]->ShowRewardVideo();
}

Engine::Routine AdHelper::TimeOutRewardAds(int32_t generation) {
    indexTimeout = generation;
    co_await Engine::WaitForSeconds(3.0);
    if (indexTimeout != generation) co_return;
    Development::Log("Ads - Loading rewarded video time out " + Flag(openingRewardVideo) + " isOpen " +
                     Flag(openingRewardVideo) + " callback " + Flag(static_cast<bool>(onRewardVideoFailed)));
    EventFullAdsRequestFail("Time out");
    if (openingRewardVideo) {
        if (onRewardVideoFailed) {
            EventVideoAdsFailLoad();
            ShowInterstitial(onRewardVideoWatched, onRewardVideoFailed,
                             ClickShowAdsType::NoRewardCallIntertitial);
        }
        openingRewardVideo = false;
    }
}

void AdHelper::CheckShowIntertitial() {
    for (AdsProvider* provider : std::vector<AdsProvider*>(interstitialProviders)) {
        if (provider->IsInterstitialReady())
            ShowInterstitial(onRewardVideoWatched, onRewardVideoFailed,
                             ClickShowAdsType::NoRewardCallIntertitial);
        else
            StartRoutine(WaitRewardedVideo());
    }
}

Engine::Routine AdHelper::WaitRewardedVideo() {
    co_await Engine::WaitForSeconds(10.0);
    Development::Log("Ads - Loading rewarded video time out 20 ");
    if (!openingRewardVideo) StartRewardedShowAttempt();
}

void AdHelper::OnRewardVideoOpened() {
    Development::Log("Ads - OnRewardVideoOpened");
    openingRewardVideo = true;
    StopRoutineIfAny(TimeOutRewardAdsCoroutine);
    EventVideoAdsShow();
}

void AdHelper::OnRewardVideoClosed() {
    Development::Log("Ads - OnRewardVideoClosed");
    StopRoutineIfAny(TimeOutRewardAdsCoroutine);
    if (onRewardVideoWatched) {
        const Action watched = std::move(onRewardVideoWatched);
        onRewardVideoWatched = nullptr;
        watched();
    }
    openingRewardVideo = false;
}

void AdHelper::OnRewardedVideoAvailabilityChanged() {
    Development::Log("Ads - OnRewardedVideoAvailabilityChanged");
}

void AdHelper::OnRewardedVideoAdStarted() {
    Development::Log("Ads - OnRewardedVideoAdStarted");
    EventVideoAdsShow();
}

void AdHelper::OnRewardedVideoAdEnded() {
    Development::Log("Ads - OnRewardedVideoAdEnded");
    StopRoutineIfAny(TimeOutRewardAdsCoroutine);
    EventVideoAdsEnd();
}

void AdHelper::OnRewardVideoWatched() {
    Development::Log("Ads - on reward video watched " + RewardVideoProviderName());
    StopRoutineIfAny(TimeOutRewardAdsCoroutine);
    if (!openingRewardVideo) return;
    openingRewardVideo = false;
    if (onRewardVideoWatched) {
        const Action watched = std::move(onRewardVideoWatched);
        onRewardVideoWatched = nullptr;
        watched();
    }
    EventVideoAdsFinish();
}

void AdHelper::OnRewardedVideoAdShowFailed() {
    Development::Log("Ads - Cannot open rewarded video from " + RewardVideoProviderName());
    ++iRewardVideoProvider;
    if (iRewardVideoProvider < static_cast<int32_t>(rewardVideoProviders.size())) {
        Development::Log("Ads - Try to open rewarded video from " + RewardVideoProviderName());
        rewardVideoProviders[iRewardVideoProvider]->ShowRewardVideo();
    } else if (openingRewardVideo) {
        EventVideoAdsFailLoad();
        CheckShowIntertitial();
        openingRewardVideo = false;
    }
}

void AdHelper::OnRewardVideoClicked() {
    Development::Log("Ads - OnRewardVideoClicked");
    EventVideoAdsClick();
}

// ---- Banners --------------------------------------------------------------------------------

void AdHelper::ShowBannerAds(RewardType /*type*/, AdsBannerPosition position, Action onWatched,
                             Action onFailed) {
    onBannerWatched = std::move(onWatched);
    onBannerFailed = std::move(onFailed);
    iRewardVideoProvider = 0;
    if (rewardVideoProviders.empty()) return;
    rewardVideoProviders[0]->ShowbannerAds({350, 100, "CUSTOM"}, position);
}

void AdHelper::ShowBannerAdsPlacement(RewardType /*type*/, AdsBannerPosition position,
                                      const std::string& placement, Action onWatched, Action onFailed) {
    onBannerWatched = std::move(onWatched);
    onBannerFailed = std::move(onFailed);
    iRewardVideoProvider = 0;
    if (rewardVideoProviders.empty()) return;
    rewardVideoProviders[0]->ShowBannerAdsPlacement({350, 100, "CUSTOM"}, position, placement);
}

void AdHelper::HideBannerAds() {
    if (!rewardVideoProviders.empty()) rewardVideoProviders[0]->HideBannerAds();
}

void AdHelper::OnBannerWatched() {
    Call(onBannerWatched);
}

void AdHelper::OnBannerAdLoaded() {
    EventBannerAdsShow();
}

void AdHelper::OnBannerAdClicked() {
    Development::Log("Ads - OnBannerAdClicked");
    EventBannerAdsClick();
}

void AdHelper::OnBannerAdLoadFailed() {
    Call(onBannerFailed);
}

// ---- Conversions and events -----------------------------------------------------------------

std::string AdHelper::ConvertTypeReward(RewardType rewardType) {
    switch (rewardType) {
        case RewardType::Ruby:
            return "Ruby";
        case RewardType::Energy:
            return "Energy";
        case RewardType::Continue:
            return "Continue";
        case RewardType::MultiplyRewards:
            return "MultiplyRewards";
        case RewardType::Custom:
            return "Custom";
    }
    return "";
}

std::string AdHelper::ConvertTypeClick(ClickShowAdsType type) {
    switch (type) {
        case ClickShowAdsType::IntertitialAds:
            return "Intertitial";
        case ClickShowAdsType::RewardVideoAds:
            return "RewardAds";
        case ClickShowAdsType::NoRewardCallIntertitial:
            return "NoRewardCallIntertitial";
    }
    return "";
}

void AdHelper::Send(const std::string& name, const Engine::Sdk::EventParams& params) {
    if (AnalyticService* analytics = AnalyticService::Current())
        analytics->OnAnalyticLogEvent(CustomEvent(name, params));
}

void AdHelper::EventFullAdsEnter() {
    Send("fullads_enter");
}
void AdHelper::EventFullAdsClick() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementInterstitialClick();
    Send("fullads_click");
}
void AdHelper::EventFullAdsRequest() {
    Send("fullads_request");
}
void AdHelper::EventFullAdsUserAllShow() {
    Send("fullads_user_all_show");
}
void AdHelper::EventFullAdsRequestFinish() {
    Send("fullads_request_finish");
}
void AdHelper::EventFullAdsRequestFail(const std::string& error) {
    Send("fullads_request_fail", {{"Error", error}});
}
void AdHelper::EventFullAdsShow() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementInterstitialShow();
    Send("fullads_show", {{"ClickType", ConvertTypeClick(clickShowAdsType)}});
}
void AdHelper::EventFullAdsFinish() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementInterstitialFinish();
    Send("fullads_finish", {{"ClickType", ConvertTypeClick(clickShowAdsType)}});
}
void AdHelper::EventFullAdsFailLoad() {
    Send("fullads_fail_load");
}
void AdHelper::EventVideoAdsEnter() {
    Send("videoads_enter");
}
void AdHelper::EventVideoAdsClick() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementRewardedClick();
    Send("videoads_click", {{"reward", ConvertTypeReward(typeReward)}});
}
void AdHelper::EventVideoAdsShow() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementRewardedShow();
    Send("videoads_show",
         {{"reward", ConvertTypeReward(typeReward)}, {"ClickType", ConvertTypeClick(clickShowAdsType)}});
}
void AdHelper::EventVideoAdsEnd() {
    Send("videoads_end");
}
void AdHelper::EventVideoAdsFinish() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementRewardedFinish();
    Send("videoads_finish",
         {{"reward", ConvertTypeReward(typeReward)}, {"ClickType", ConvertTypeClick(clickShowAdsType)}});
}
void AdHelper::EventVideoAdsFailLoad() {
    Send("videoads_fail_load");
}
void AdHelper::EventBannerAdsShow() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementBannerShow();
    Send("bannerads_show");
}
void AdHelper::EventBannerAdsClick() {
    if (userPropertiesTracker != nullptr) userPropertiesTracker->IncrementBannerClick();
    Send("bannerads_click");
}

}  // namespace Kelmora::Utils
