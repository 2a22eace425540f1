/*
 * Drives the ad mediator through a scripted provider on a headless engine and checks its
 * time-outs, fallbacks, callbacks and analytics events. A test asks for an ad, steps game time in
 * fixed frames, and raises the provider's hooks by hand to play the part of the ad network. The
 * fake provider notes when each show was requested, and the recorded callbacks note when the
 * player's answer came. Readiness at initialisation decides whether the provider is listed, so it
 * has to be chosen when the fixture is built; flags changed later affect only subsequent queries.
 */
#include <gtest/gtest.h>

#include "core/Development.hpp"
#include "platform/engine/Log.hpp"
#include "services/AdHelper.hpp"
#include "services/AnalyticService.hpp"
#include "services/ServicesHarness.hpp"

using namespace Kelmora::Utils;
using TestSupport::ServicesHarness;

namespace {

// A quarter of a second is exact in binary, so the tests can compare game times with ==. Three
// seconds are 12 frames and twenty seconds are 80.
constexpr double kFrame = 0.25;

// A provider scripted by the test: it answers readiness as told and records show requests with
// the game time; the test raises its hooks.
class FakeProvider : public AdsProvider {
public:
    // Only a reference is kept, so the context has to outlive the provider.
    explicit FakeProvider(Engine::Context& context) : context_(context) {}
    bool interstitialReady = true, rewardReady = true, rewardAvailable = true, sdkInterstitialLoaded = false;
    std::vector<double> interstitialShows, rewardShows;
    std::vector<bool> pauses;
    std::vector<std::string> banners;

    std::string Name() const override { return "IronSource"; }
    // Reports success without waiting for any frame. The co_return is what makes the function a
    // coroutine.
    Engine::Routine Initialize(std::string, Engine::Sdk::IUserPropertiesTracker*) override {
        Raise(OnInitialized);
        co_return;
    }
    void OnApplicationPaused(bool paused) override { pauses.push_back(paused); }
    void OnEnabled() override {}
    void ShowInterstitial() override { interstitialShows.push_back(context_.GetTime().GameTime()); }
    void ShowRewardVideo() override { rewardShows.push_back(context_.GetTime().GameTime()); }
    // Notes size and description, as in "350x100 CUSTOM"; the position is not recorded.
    void ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition) override {
        banners.push_back(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                          size.description);
    }
    // The placement is dropped, so both ways of asking for a banner leave the same record.
    void ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition p, const std::string&) override {
        ShowbannerAds(size, p);
    }
    void HideBannerAds() override {}
    void DestroyBannerAds() override {}
    bool IsInterstitialReady() override { return interstitialReady; }
    bool IsRewardVideoReady() override { return rewardReady; }
    bool IsBannerReady() override { return false; }
    bool IsRewardVideoAvailable() override { return rewardAvailable; }

private:
    Engine::Context& context_;
};

// Collects the callbacks that were called, each with its game time. The actions capture this
// object's address, so it must stay in place while any can still run, and the context must be set
// before the first one does.
struct Answers {
    std::vector<std::pair<std::string, double>> got;
    Engine::Context* context = nullptr;
    AdHelper::Action Named(const std::string& name) {
        return [this, name] { got.emplace_back(name, context->GetTime().GameTime()); };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& g : got) out.push_back(g.first);
        return out;
    }
};

// Member order matters: the harness comes first because the rest is built on it, and the provider
// pointer and readiness flag precede the mediator because its factory uses both.
struct Mediation {
    ServicesHarness h{kFrame};
    Engine::GameObject& object = h.engine->CreateGameObject("Ads");
    AnalyticService& analytics =
        object.AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution());
    // Not owned: the factory hands ownership to the mediator and keeps this pointer so that tests
    // can raise hooks.
    FakeProvider* provider = nullptr;
    bool providerReady = true;
    AdHelper& ads =
        object.AddComponent<AdHelper>([this](const std::string& name) -> std::unique_ptr<AdsProvider> {
            // The mediator may ask for other networks by name; a null pointer tells it there is
            // none.
            if (name != "IronSource") return nullptr;
            auto p = std::make_unique<FakeProvider>(*h.engine);
            // Sets both readiness answers together, while rewardAvailable stays true. With false
            // the provider still exists, so tests can check that it was never asked.
            p->interstitialReady = p->rewardReady = providerReady;
            provider = p.get();
            return p;
        });
    Answers answers;

    // With initialize off, a test can look at the mediator before it has any provider and call
    // Initialize itself.
    explicit Mediation(bool ready = true, bool initialize = true) : providerReady(ready) {
        analytics.isShowDebugLog = false;
        answers.context = &*h.engine;
        h.engine.Step();  // game time 0.25
        if (initialize) ads.Initialize("key", &h.sdks->Tracker());
    }
    double Now() { return h.engine->GetTime().GameTime(); }
    std::vector<std::string> Events() const { return h.Events("engine"); }
    // Gives the parameters of the first event with that name; later ones are not seen. An event
    // that was never sent gives JSON null, which differs from an empty object, so a comparison
    // fails instead of passing by chance.
    nlohmann::ordered_json ParamsOf(const std::string& event) const {
        for (const auto& line : h.Analytics("engine"))
            if (line.event == event) return line.params;
        return nullptr;
    }
    int Count(const std::string& event) const {
        const auto events = Events();
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

}  // namespace

TEST(AdHelper, InterstitialTimeOutAsksAgainEveryThreeSecondsAndFailsAtTwelve) {
    Mediation m;
    const double t0 = m.Now();
    // The provider claims to be ready but no hook is ever raised, so nothing except the time-out
    // can end this request.
    m.ads.ShowInterstitial(m.answers.Named("watched"), m.answers.Named("failed"),
                           ClickShowAdsType::IntertitialAds);
    // No frame has run yet: all four events are sent within the call itself.
    EXPECT_EQ(m.Events(), (std::vector<std::string>{"fullads_enter", "fullads_click", "fullads_request",
                                                    "fullads_user_all_show"}));
    // Runs eight seconds past the limit, so a request or answer after twelve seconds would show
    // up.
    m.h.engine.Step(static_cast<int>(20 / kFrame));
    // The last request and the failure fall on the same frame, at twelve seconds.
    EXPECT_EQ(m.provider->interstitialShows, (std::vector<double>{t0, t0 + 3, t0 + 6, t0 + 9, t0 + 12}));
    ASSERT_EQ(m.answers.got.size(), 1u);
    EXPECT_EQ(m.answers.got[0], (std::pair<std::string, double>{"failed", t0 + 12}));
    // Five requests, yet one failure: it is counted per call by the player, not per attempt.
    EXPECT_EQ(m.Count("fullads_fail_load"), 1);
    EXPECT_EQ(m.h.sdks->Tracker().Count(Engine::Sdk::UserPropertiesTracker::InterstitialClick), 1);
}

TEST(AdHelper, InterstitialWithoutProviderOnlyLogsAndFailsAtTwelve) {
    // These messages appear only while the development log is on. The switch is global, so it is
    // turned off again below to keep it from leaking into other tests.
    Common::Development::SetActiveLog(true);
    Engine::LogCapture log(true);
    // The provider is created but not ready during Initialize, so the mediator does not list it.
    Mediation m(/*ready=*/false);
    const double t0 = m.Now();
    m.ads.ShowInterstitial(m.answers.Named("watched"), m.answers.Named("failed"),
                           ClickShowAdsType::IntertitialAds);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Ads - There is no interstitial provider"));
    m.h.engine.Step(static_cast<int>(13 / kFrame));
    Common::Development::SetActiveLog(false);
    EXPECT_TRUE(m.provider->interstitialShows.empty());
    EXPECT_EQ(m.answers.got, (std::vector<std::pair<std::string, double>>{{"failed", t0 + 12}}));
    // Without a listed provider the click, request and show events are missing, but the player
    // still gets the failure at the same twelve seconds.
    EXPECT_EQ(m.Events(), (std::vector<std::string>{"fullads_enter", "fullads_fail_load"}));
}

TEST(AdHelper, ShownInterstitialStopsTheTimeOutAndItsCloseAnswersWatched) {
    Mediation m;
    m.ads.ShowInterstitial(m.answers.Named("watched"), m.answers.Named("failed"),
                           ClickShowAdsType::IntertitialAds);
    // One second, well before the first repeat at three.
    m.h.engine.Step(4);
    m.provider->OnInterstitialShowSuccess();
    // Five more seconds pass the three-second mark, so a time-out still running would have asked
    // the provider again.
    m.h.engine.Step(20);
    m.provider->OnInterstitialClosed();
    // Another fifteen seconds pass the twelve-second limit; a late "failed" after "watched" would
    // be caught here.
    m.h.engine.Step(60);
    EXPECT_EQ(m.provider->interstitialShows.size(), 1u);
    EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
    EXPECT_EQ(m.ParamsOf("fullads_show"), (nlohmann::ordered_json{{"ClickType", "Intertitial"}}));
    EXPECT_EQ(m.ParamsOf("fullads_finish"), (nlohmann::ordered_json{{"ClickType", "Intertitial"}}));
    EXPECT_EQ(m.Count("fullads_fail_load"), 0);
    using T = Engine::Sdk::UserPropertiesTracker;
    EXPECT_EQ(m.h.sdks->Tracker().Count(T::InterstitialShow), 1);
    EXPECT_EQ(m.h.sdks->Tracker().Count(T::InterstitialFinish), 1);
}

TEST(AdHelper, InterstitialLoadFailureAnswersFailedAtOnce) {
    Common::Development::SetActiveLog(true);
    Engine::LogCapture log(true);
    Mediation m;
    m.ads.ShowInterstitial(m.answers.Named("watched"), m.answers.Named("failed"),
                           ClickShowAdsType::IntertitialAds);
    // No frame is stepped afterwards, so the answer has to come from inside the hook and not from
    // the time-out.
    m.provider->OnInterstitialRequestFailed();
    Common::Development::SetActiveLog(false);
    EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"failed"});
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Ads - Cannot open interstitial from "));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Ads - Opening interstitial completely failed"));
    EXPECT_EQ(m.Count("fullads_fail_load"), 1);
}

TEST(AdHelper, RewardedVideoThatNeverOpensFallsBackToAnInterstitialWhoseCloseGrantsTheReward) {
    Mediation m;
    const double t0 = m.Now();
    m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
    EXPECT_TRUE(m.ads.LoadingRewardVideo());
    EXPECT_EQ(m.provider->rewardShows, std::vector<double>{t0});
    EXPECT_EQ(m.ParamsOf("videoads_click"), (nlohmann::ordered_json{{"reward", "Custom"}}));
    // 12 - 1 = 11 frames, or 2.75 seconds: the last moment at which the fallback must not have
    // happened.
    m.h.engine.Step(static_cast<int>(3 / kFrame) - 1);
    EXPECT_TRUE(m.provider->interstitialShows.empty());
    m.h.engine.Step();  // 3 s
    EXPECT_EQ(m.provider->interstitialShows, std::vector<double>{t0 + 3});
    // The rewarded time-out is reported twice, once as a failed request with its reason and once
    // as a failed video load.
    EXPECT_EQ(m.ParamsOf("fullads_request_fail"), (nlohmann::ordered_json{{"Error", "Time out"}}));
    EXPECT_EQ(m.Count("videoads_fail_load"), 1);
    EXPECT_FALSE(m.ads.LoadingRewardVideo());
    // The changed click type marks this interstitial as standing in for a reward, and its later
    // events carry that type.
    EXPECT_EQ(m.ads.CurrentClickShowAdsType(), ClickShowAdsType::NoRewardCallIntertitial);
    // Falling back answers nothing yet; the player's callbacks wait for the interstitial to close.
    EXPECT_TRUE(m.answers.got.empty());

    m.provider->OnInterstitialShowSuccess();
    m.h.engine.Step(8);
    m.provider->OnInterstitialClosed();
    EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
    EXPECT_EQ(m.ParamsOf("fullads_finish"),
              (nlohmann::ordered_json{{"ClickType", "NoRewardCallIntertitial"}}));
}

TEST(AdHelper, SecondRewardedRequestWhileOneIsOpeningIsIgnored) {
    Mediation m;
    Answers second;
    second.context = &*m.h.engine;
    m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
    m.ads.ShowRewardVideo(RewardType::Ruby, second.Named("watched2"), second.Named("failed2"));
    EXPECT_EQ(m.provider->rewardShows.size(), 1u);
    // Entering is counted for both calls, although only the first reaches the provider.
    EXPECT_EQ(m.Count("videoads_enter"), 2);
    m.provider->OnRewardVideoOpened();
    m.provider->OnRewardedVideoAdRewarded();
    m.provider->OnRewardVideoClosed();
    EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
    // The ignored request gets neither callback, so a caller must not wait for one.
    EXPECT_TRUE(second.got.empty());
    // The reward kind stayed the first request's.
    EXPECT_EQ(m.ParamsOf("videoads_finish"),
              (nlohmann::ordered_json{{"reward", "Custom"}, {"ClickType", "RewardAds"}}));
}

TEST(AdHelper, RewardGrantedOnceWhetherTheCloseOrTheRewardComesFirst) {
    {
        Mediation m;
        m.ads.ShowRewardVideo(RewardType::Continue, m.answers.Named("watched"), m.answers.Named("failed"));
        m.provider->OnRewardVideoOpened();
        // Five seconds are 20 frames, beyond the three after which an unopened video would be
        // replaced.
        m.h.engine.Step(static_cast<int>(5 / kFrame));  // the opened video stopped the time-out
        EXPECT_TRUE(m.provider->interstitialShows.empty());
        m.provider->OnRewardVideoClosed();
        m.provider->OnRewardedVideoAdRewarded();
        // Both hooks have been raised, yet the reward is given once.
        EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
        // With the close first no finish event is sent; in the block below, where the reward comes
        // first, there is one.
        EXPECT_EQ(m.Count("videoads_finish"), 0);
        EXPECT_EQ(m.ParamsOf("videoads_show"),
                  (nlohmann::ordered_json{{"reward", "Continue"}, {"ClickType", "RewardAds"}}));
    }
    {
        Mediation m;
        m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
        m.provider->OnRewardVideoOpened();
        m.provider->OnRewardedVideoAdRewarded();
        m.provider->OnRewardVideoClosed();
        EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
        EXPECT_EQ(m.Count("videoads_finish"), 1);
        EXPECT_EQ(m.h.sdks->Tracker().Count(Engine::Sdk::UserPropertiesTracker::RewardedFinish), 1);
    }
}

TEST(AdHelper, FailedRewardedShowFallsBackToAReadyInterstitialOrRetriesAfterTenSeconds) {
    {
        Mediation m;
        m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
        m.provider->OnRewardedVideoAdShowFailed();
        // The fallback happens within the hook, with no three-second wait as for a video that
        // stays silent.
        EXPECT_EQ(m.provider->interstitialShows.size(), 1u);
        EXPECT_EQ(m.Count("videoads_fail_load"), 1);
        EXPECT_FALSE(m.ads.LoadingRewardVideo());
        // The close alone grants the reward, even though no show success was raised before it.
        m.provider->OnInterstitialClosed();
        EXPECT_EQ(m.answers.Names(), std::vector<std::string>{"watched"});
    }
    {
        Mediation m;
        const double t0 = m.Now();
        m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
        // Changed after Initialize, so the provider stays in the list. This shows that readiness
        // is asked again at the moment of falling back.
        m.provider->interstitialReady = false;  // the listed provider now reports no interstitial
        m.provider->OnRewardedVideoAdShowFailed();
        EXPECT_TRUE(m.provider->interstitialShows.empty());
        // Eleven seconds reach the retry at ten but stop short of t0 + 13, when the retried video
        // would itself time out.
        m.h.engine.Step(static_cast<int>(11 / kFrame));
        EXPECT_EQ(m.provider->rewardShows, (std::vector<double>{t0, t0 + 10}));
        EXPECT_TRUE(m.answers.got.empty());
    }
}

TEST(AdHelper, WithoutRewardedProviderARequestOnlyLogs) {
    Mediation m(/*ready=*/false);
    EXPECT_FALSE(m.ads.RewardVideoAvailable());
    EXPECT_EQ(m.ads.RewardVideoProviderCount(), 0);
    // Unlike an interstitial without a provider, this never calls "failed", not even after the
    // twenty seconds below.
    m.ads.ShowRewardVideo(RewardType::Custom, m.answers.Named("watched"), m.answers.Named("failed"));
    m.h.engine.Step(static_cast<int>(20 / kFrame));
    EXPECT_TRUE(m.answers.got.empty());
    EXPECT_TRUE(m.provider->rewardShows.empty());
    EXPECT_FALSE(m.ads.LoadingRewardVideo());
}

TEST(AdHelper, InitialisesOnceListsReadyProvidersAndForwardsPause) {
    Mediation m(true, /*initialize=*/false);
    EXPECT_FALSE(m.ads.RewardVideoAvailable());
    // A null tracker is accepted.
    m.ads.Initialize("key", nullptr);
    FakeProvider* first = m.provider;
    m.ads.Initialize("key", nullptr);
    // A second Initialize must not run the factory again, since that would have stored a new
    // pointer here.
    EXPECT_EQ(m.provider, first);
    EXPECT_EQ(m.ads.InterstitialProviders().size(), 1u);
    EXPECT_EQ(m.ads.RewardVideoProviders().size(), 1u);
    EXPECT_TRUE(m.ads.RewardVideoAvailable());
    EXPECT_TRUE(m.ads.IsAdsProviderInitialized("IronSource"));
    EXPECT_FALSE(m.ads.IsAdsProviderInitialized("Other"));
    m.h.engine->SetApplicationPaused(true);
    m.h.engine->SetApplicationPaused(false);
    // One call for each change of state, in order, and none left over from starting up.
    EXPECT_EQ(m.provider->pauses, (std::vector<bool>{true, false}));
    // Both callbacks may be null. The banner is requested even though this provider reports that
    // none is ready.
    m.ads.ShowBannerAds(RewardType::Custom, AdsBannerPosition::BOTTOM, nullptr, nullptr);
    EXPECT_EQ(m.provider->banners, std::vector<std::string>{"350x100 CUSTOM"});
}

TEST(AdHelper, OneMediatorPerRun) {
    Mediation m;
    EXPECT_EQ(AdHelper::Instance(), &m.ads);
    // The empty factory is harmless here because this second mediator is never initialised.
    auto& other = m.h.engine->CreateGameObject("Ads2").AddComponent<AdHelper>(AdHelper::ProviderFactory{});
    // The duplicate is gone after this frame, so the reference to it must not be used from here
    // on. Its game object remains and can still be found.
    m.h.engine.Step();
    EXPECT_EQ(AdHelper::Instance(), &m.ads);
    EXPECT_EQ(m.h.engine->Find("Ads2")->GetComponent<AdHelper>(), nullptr);
    (void)other;
}

TEST(AdHelper, ConversionsOfUnknownValuesAreEmpty) {
    EXPECT_EQ(AdHelper::ConvertTypeReward(RewardType::MultiplyRewards), "MultiplyRewards");
    // Values outside the enumeration, above or below, give an empty string and do not throw.
    EXPECT_EQ(AdHelper::ConvertTypeReward(static_cast<RewardType>(5)), "");
    EXPECT_EQ(AdHelper::ConvertTypeReward(static_cast<RewardType>(-1)), "");
    EXPECT_EQ(AdHelper::ConvertTypeClick(ClickShowAdsType::NoRewardCallIntertitial),
              "NoRewardCallIntertitial");
    // The text is not always the enumerator's name: RewardVideoAds is reported as "RewardAds".
    EXPECT_EQ(AdHelper::ConvertTypeClick(ClickShowAdsType::RewardVideoAds), "RewardAds");
    EXPECT_EQ(AdHelper::ConvertTypeClick(static_cast<ClickShowAdsType>(3)), "");
}

TEST(AdHelper, MissingMediatorIsLogged) {
    Engine::LogCapture log(true);
    // No fixture is built here, so this also shows that no mediator lingers from earlier tests.
    // The caller gets null plus an error in the log, not an exception.
    EXPECT_EQ(AdHelper::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Adhelper instance is null, is this an error?"));
}
