/*
 * Checks the rules the Advertising facade applies around the mediator: when an interstitial may be
 * asked for, which of the two actions is called and how often, and when the screen settings are
 * restored. The fixture registers game settings, resets the shared Session and, where a test wants
 * one, adds an AdHelper over CountingProvider. That provider only counts show requests, so the
 * test plays the ad network by raising hooks itself and controls their order.
 */
#include <gtest/gtest.h>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/Log.hpp"
#include "services/AdHelper.hpp"
#include "services/Advertising.hpp"
#include "services/ServicesHarness.hpp"

using Kelmora::Utils::AdHelper;
using Kelmora::Utils::AdsProvider;
using Lumenrun::Advertising;
using Lumenrun::Session;

namespace {

// 0.25 is exact in binary, so sums of frames are exact too. That lets tests compare times such as
// 3.0 with plain equality and hit the 2 s limit precisely.
constexpr double kFrame = 0.25;

// A provider that is always ready and counts show requests; the test raises its hooks.
class CountingProvider : public AdsProvider {
public:
    int interstitialShows = 0, rewardShows = 0;
    std::string Name() const override { return "IronSource"; }
    // Reports initialised and finishes without waiting, so the mediator can be used as soon as
    // Initialize has been called on it.
    Engine::Routine Initialize(std::string, Engine::Sdk::IUserPropertiesTracker*) override {
        Raise(OnInitialized);
        co_return;
    }
    void OnApplicationPaused(bool) override {}
    void OnEnabled() override {}
    // Raises no hook, so a request stays open until the test raises one or the time-out comes.
    void ShowInterstitial() override { ++interstitialShows; }
    void ShowRewardVideo() override { ++rewardShows; }
    void ShowbannerAds(const Kelmora::Utils::AdsBannerSize&, Kelmora::Utils::AdsBannerPosition) override {}
    void ShowBannerAdsPlacement(const Kelmora::Utils::AdsBannerSize&, Kelmora::Utils::AdsBannerPosition,
                                const std::string&) override {}
    void HideBannerAds() override {}
    void DestroyBannerAds() override {}
    bool IsInterstitialReady() override { return true; }
    bool IsRewardVideoReady() override { return true; }
    bool IsBannerReady() override { return false; }
    bool IsRewardVideoAvailable() override { return true; }
};

struct AdvertisingFacade : ::testing::Test {
    TestSupport::HeadlessEngine engine{kFrame};
    std::shared_ptr<Lumenrun::GameSettings> settings = std::make_shared<Lumenrun::GameSettings>();
    // Not owned: the mediator holds the provider through the unique_ptr it got from the factory.
    // Null until AddMediator has run.
    CountingProvider* provider = nullptr;
    std::vector<std::string> answers;

    void SetUp() override {
        settings->TargetFrameRate = 90;
        Common::InstanceBox::Add(settings);
        // The Session outlives each test. Starting from a stamp of 0 with a 2 s interval, requests
        // before 2.0 s of game time are refused.
        Session::Instance().LastTimeInterstitialShown = 0.0;
        Session::Instance().SecondsBetweenInterstitialAds = 2.0;
        // Deliberately differs from the 90 in the settings, and keep-awake starts off, so a
        // restore by the facade is visible as a change to 90 and true.
        engine->GetTime().SetTargetFrameRate(30);
        engine->GetTime().SetKeepScreenAwake(false);
    }
    AdHelper& AddMediator() {
        auto& ads = engine->CreateGameObject("Ads").AddComponent<AdHelper>([this](const std::string&) {
            auto p = std::make_unique<CountingProvider>();
            provider = p.get();
            return std::unique_ptr<AdsProvider>(std::move(p));
        });
        ads.Initialize("key", nullptr);
        return ads;
    }
    Advertising::Action Note(const std::string& text) {
        return [this, text] { answers.push_back(text); };
    }
    void Interstitial() { Advertising::ShowInterstitial(*engine, Note("watched"), Note("failed")); }
};

}  // namespace

TEST_F(AdvertisingFacade, NoMediatorAnswersWatchedDirectlyWithoutTheFlag) {
    engine.Step(12);  // 3.0 s
    Interstitial();
    EXPECT_EQ(answers, std::vector<std::string>{"watched"});
    // The flag marks an answer that came through the mediator's callbacks; without a mediator the
    // facade calls the action itself.
    EXPECT_FALSE(Advertising::WasShowInterstitialCallback());
    EXPECT_EQ(Session::Instance().LastTimeInterstitialShown, 3.0);
    // Direct answers do not restore the screen settings.
    EXPECT_EQ(engine->GetTime().TargetFrameRate(), 30);
}

TEST_F(AdvertisingFacade, TimeRuleIsStrictAndStampsTheRequestEvenWhenItsAdFails) {
    AddMediator();
    engine.Step(4);  // 1.0 s: within 2 s of the start
    Interstitial();
    EXPECT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_EQ(provider->interstitialShows, 0);

    engine.Step(8);  // 3.0 s
    answers.clear();
    Interstitial();
    EXPECT_EQ(Session::Instance().LastTimeInterstitialShown, 3.0);
    EXPECT_EQ(provider->interstitialShows, 1);
    provider->OnInterstitialRequestFailed();  // its ad fails
    EXPECT_EQ(answers, std::vector<std::string>{"failed"});

    engine.Step(4);  // 4.0 s: within the 2 s
    answers.clear();
    Interstitial();
    EXPECT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_EQ(provider->interstitialShows, 1);  // the mediator was not asked
    // A refused request leaves the stamp alone. If it moved to 4.0, the request at 5.0 s would be
    // only 1 s after it and would be refused as well.
    EXPECT_EQ(Session::Instance().LastTimeInterstitialShown, 3.0);

    engine.Step(4);  // 5.0 s: exactly 2.0 s after the stamp is allowed
    answers.clear();
    Interstitial();
    // The provider has been asked, but no hook has been raised yet, so neither action has been
    // called.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(provider->interstitialShows, 2);
    EXPECT_EQ(Session::Instance().LastTimeInterstitialShown, 5.0);
}

TEST_F(AdvertisingFacade, ContentToolBuildAlwaysFails) {
    settings->IsContentTool = true;
    AddMediator();
    // 10 s is far past the 2 s interval, so the refusal can only come from the content tool
    // setting. The unchanged stamp shows that the request was never let through.
    engine.Step(40);
    Interstitial();
    EXPECT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_EQ(provider->interstitialShows, 0);
    EXPECT_EQ(Session::Instance().LastTimeInterstitialShown, 0.0);
}

TEST_F(AdvertisingFacade, InterstitialAnswersOnceAndRestoresTheScreen) {
    AddMediator();
    engine.Step(12);
    Interstitial();
    provider->OnInterstitialRequestFailed();     // first answer: failed
    // 52 frames, enough to pass the time-out counted from the request.
    engine.Step(static_cast<int>(13 / kFrame));  // the time-out fails again at 12 s
    provider->OnInterstitialClosed();            // a late close
    EXPECT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_TRUE(Advertising::WasShowInterstitialCallback());
    EXPECT_EQ(engine->GetTime().TargetFrameRate(), 90);
    EXPECT_TRUE(engine->GetTime().KeepScreenAwake());
}

TEST_F(AdvertisingFacade, RewardedAnswersAreEachCalledOnceAndMayBothArrive) {
    EXPECT_FALSE(Advertising::IsRewardedVideoLoaded());
    AddMediator();
    EXPECT_TRUE(Advertising::IsRewardedVideoLoaded());
    Advertising::ShowRewardVideo(*engine, Note("watched"), Note("failed"));
    EXPECT_EQ(provider->rewardShows, 1);
    // The video never opens: the fall-back interstitial fails to load, then one shows and closes.
    engine.Step(static_cast<int>(3 / kFrame));
    // Stops the test if the fall-back was not requested, since raising hooks below would then
    // prove nothing about it.
    ASSERT_EQ(provider->interstitialShows, 1);
    // Both hooks are raised twice. The repeats must add nothing, yet the first failure does not
    // block the later watched answer, because each action is guarded separately.
    provider->OnInterstitialRequestFailed();
    provider->OnInterstitialRequestFailed();
    provider->OnInterstitialClosed();
    provider->OnInterstitialClosed();
    EXPECT_EQ(answers, (std::vector<std::string>{"failed", "watched"}));
    EXPECT_EQ(engine->GetTime().TargetFrameRate(), 90);
}

TEST_F(AdvertisingFacade, RewardedWithoutMediatorCallsNeither) {
    Engine::LogCapture log(true);
    // Unlike an interstitial, which answers watched when there is no mediator, a rewarded request
    // only logs an error, so no reward is given for a video that was never shown.
    Advertising::ShowRewardVideo(*engine, Note("watched"), Note("failed"));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Adhelper instance is null, is this an error?"));
}
