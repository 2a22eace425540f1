/*
 * Checks the AdsIronSource adapter directly, without the mediator above it. Adapter loads build
 * settings, attaches a recorder to the provider's hooks and starts the initialisation routine on a
 * component; the tests then step frames and compare the hooks raised with the state of the local
 * network. Timing carries most of the meaning: initialisation at 0.25 s, the interstitial preload
 * 1 s later, and rewarded videos either at once or 2 s later, depending on the settings.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Development.hpp"
#include "platform/engine/Log.hpp"
#include "services/AdsIronSource.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

using namespace Kelmora::Utils;
using Engine::Sdk::AdUnit;
using TestSupport::ServicesHarness;

namespace {

constexpr double kFrame = 0.25;

// Runs the adapter's initialisation routine on a component, with the given build settings, and
// counts the hooks it raises.
struct Adapter {
    // Declared first because the object, the settings component and the SDK reference below are
    // all taken from it while the struct is being constructed.
    ServicesHarness h;
    Engine::GameObject& object = h.engine->CreateGameObject("Ads");
    Lumenrun::GameInitialManager& settings = object.AddComponent<Lumenrun::GameInitialManager>();
    Engine::Sdk::LocalAdNetwork& sdk = h.sdks->AdNetwork();
    AdsIronSource provider{sdk};
    std::map<std::string, int> hooks;
    // Keeps the sequence across different hooks, which the counts in the map cannot show.
    std::vector<std::string> order;

    explicit Adapter(const std::string& buildSettings = "{}",
                     Engine::Sdk::AdNetworkSettings network = TestSupport::ScriptedAdNetwork())
        : h(kFrame, std::move(network)) {
        settings.SetSettingJson(buildSettings);
        settings.InitSettingDataFromJson();
        Hook(provider.OnInitialized, "initialized");
        Hook(provider.OnInterstitialRequestFailed, "request_failed");
        Hook(provider.OnInterstitialRequestSuccess, "request_success");
        Hook(provider.OnInterstitialShowSuccess, "show_success");
        Hook(provider.OnInterstitialClicked, "clicked");
        Hook(provider.OnInterstitialClosed, "closed");
        Hook(provider.OnRewardVideoOpened, "rv_opened");
        Hook(provider.OnRewardedVideoAdStarted, "rv_started");
        Hook(provider.OnRewardedVideoAdEnded, "rv_ended");
        Hook(provider.OnRewardedVideoAdRewarded, "rv_rewarded");
        Hook(provider.OnRewardVideoClosed, "rv_closed");
        Hook(provider.OnRewardedVideoAdShowFailed, "rv_show_failed");
        Hook(provider.OnRewardedVideoAvailabilityChanged, "rv_availability");
        Hook(provider.OnBannerAdLoaded, "banner_loaded");
        Hook(provider.OnBannerAdLoadFailed, "banner_failed");
    }
    // The closure captures this, so the Adapter must stay in place while the provider can raise
    // hooks. Reading a name that was never raised gives 0, because the map creates the missing
    // entry.
    void Hook(AdsProvider::Hook& hook, const std::string& name) {
        hook = [this, name] {
            ++hooks[name];
            order.push_back(name);
        };
    }
    // The routine runs up to its first wait inside this call, so tests can check the initialised
    // hook straight afterwards without another step.
    void Start(const std::string& key = "app-key") {
        h.engine.Step();  // the component is live; game time 0.25
        object.AddComponent<Runner>().Run(provider.Initialize(key, &h.sdks->Tracker()));
    }
    // Gives the time of the first set-up logged for the unit, or -1 if it was never set up, which
    // no real game time can equal.
    double InitTime(AdUnit unit) const {
        for (const auto& [u, t] : sdk.InitLog())
            if (u == unit) return t;
        return -1;
    }
    struct Runner : Engine::Component {
        void Run(Engine::Routine routine) { StartRoutine(std::move(routine)); }
    };
};

// Scripted network whose advertiser id lookup throws, used to make the initialisation routine fail
// part way. Its clock stays at zero because no test depends on its timing.
class ThrowingNetwork : public Engine::Sdk::LocalAdNetwork {
public:
    ThrowingNetwork() : LocalAdNetwork(TestSupport::ScriptedAdNetwork(), [] { return 0.0; }) {}
    std::string GetAdvertiserId() override { throw std::runtime_error("no advertising id"); }
};

}  // namespace

TEST(AdsIronSource, InitialisesUnitsPreloadsAnInterstitialAndSetsUpRewardedVideosLater) {
    Adapter a;
    a.Start();
    EXPECT_EQ(a.hooks["initialized"], 1);
    EXPECT_TRUE(a.provider.Initialized());
    // The adapter already answers ready here, although the preload only starts a second later. The
    // network's own IsInterstitialReady, checked further down, is the one that tells whether an ad
    // has loaded.
    EXPECT_TRUE(a.provider.IsInterstitialReady());
    EXPECT_TRUE(a.sdk.ClientSideCallbacks());
    EXPECT_EQ(a.sdk.UserId(), "test-advertiser");
    EXPECT_EQ(a.h.sdks->Tracker().UserId(), "test-advertiser");
    EXPECT_EQ(a.InitTime(AdUnit::Interstitial), 0.25);
    EXPECT_EQ(a.InitTime(AdUnit::Banner), 0.25);
    EXPECT_FALSE(a.sdk.IsInitialized(AdUnit::RewardedVideo));

    a.h.engine.Step(4);  // 1 s later: the preload starts, without showing
    EXPECT_TRUE(a.provider.RequestingInterstitial());
    EXPECT_FALSE(a.provider.ShowingInterstitial());
    a.h.engine.Step(2);  // it loads in 0.5 s
    EXPECT_EQ(a.hooks["request_success"], 1);
    EXPECT_EQ(a.hooks["show_success"], 0);
    EXPECT_TRUE(a.sdk.IsInterstitialReady());
    // Frames since Start add up to 4 + 2 + 2 = 8, which is 2 s. With the first frame at 0.25 s,
    // the set-up is logged at 2.25 s.
    a.h.engine.Step(2);  // 2 s after the start: rewarded videos
    EXPECT_EQ(a.InitTime(AdUnit::RewardedVideo), 2.25);
}

TEST(AdsIronSource, BuildSettingsChooseTheUnits) {
    Adapter a(R"({"is_banner_active": false, "is_intertitial_reward_active": false})");
    a.Start();
    // With the interstitial reward flag off, rewarded videos are set up together with the first
    // units and do not wait the 2 s.
    EXPECT_EQ(a.InitTime(AdUnit::RewardedVideo), 0.25);
    EXPECT_FALSE(a.sdk.IsInitialized(AdUnit::Banner));
    // Three seconds go past the 2 s point of the delayed set-up, so a log still holding two
    // entries shows that nothing more was set up.
    a.h.engine.Step(12);
    EXPECT_EQ(a.sdk.InitLog().size(), 2u);
}

TEST(AdsIronSource, AnInitialisationFailureStillReportsInitialised) {
    TestSupport::HeadlessEngine engine(kFrame);
    ThrowingNetwork network;
    AdsIronSource provider(network);
    int initialized = 0;
    provider.OnInitialized = [&] { ++initialized; };
    struct Runner : Engine::Component {};
    auto& runner = engine->CreateGameObject("Ads").AddComponent<Runner>();
    runner.StartRoutine(provider.Initialize("app-key", nullptr));
    // The hook is raised even on failure, so code waiting for it is not left hanging;
    // Initialized() is what tells success from failure.
    EXPECT_EQ(initialized, 1);
    EXPECT_FALSE(provider.Initialized());
    EXPECT_FALSE(provider.IsRewardVideoReady());
    // Steps through the 3 s in which the preload and the delayed set-up would fall. There is no
    // check after it: the test fails here only if a frame throws.
    engine.Step(12);
}

TEST(AdsIronSource, ShowDuringALoadWithPendingShowDoesNothingAndShowsOnArrival) {
    Adapter a;
    a.Start();
    a.h.engine.Step(6);  // preload done: ready
    // Equal limits make each later load take exactly 1 s, long enough to catch the adapter in the
    // middle of one.
    a.sdk.Settings().interstitial.loadSecondsMin = a.sdk.Settings().interstitial.loadSecondsMax = 1.0;
    a.provider.ShowInterstitial();                    // shows the loaded one
    EXPECT_EQ(a.hooks["clicked"], 1);                 // raised right after the show call
    // 22 frames: the ad closes after 5 s, and the remaining 0.5 s ends halfway through the 1 s
    // load of the next one.
    a.h.engine.Step(static_cast<int>(5.5 / kFrame));  // shown, closed after 5 s, next one requested
    EXPECT_EQ(a.hooks["closed"], 1);
    EXPECT_TRUE(a.provider.RequestingInterstitial());
    EXPECT_FALSE(a.provider.ShowingInterstitial());
    EXPECT_EQ(a.hooks["show_success"], 1);

    // A show during that preload does nothing; the next show, once loaded, shows it.
    a.provider.ShowInterstitial();
    a.h.engine.Step(6);
    EXPECT_EQ(a.hooks["show_success"], 1);
    EXPECT_TRUE(a.sdk.IsInterstitialReady());
    a.provider.ShowInterstitial();
    a.h.engine.Step();
    EXPECT_EQ(a.hooks["show_success"], 2);

    // Nothing loaded: the request shows on arrival, and a second show meanwhile does nothing.
    a.h.engine.Step(static_cast<int>(5 / kFrame));  // closed, next preload under way
    a.h.engine.Step(6);                             // loaded
    // Keeps this ad on screen for the rest of the test. A close would request the next
    // interstitial, and the last check would then find a request under way.
    a.sdk.Settings().interstitial.showSeconds = 100;
    a.provider.ShowInterstitial();
    a.h.engine.Step();
    EXPECT_EQ(a.hooks["show_success"], 3);
    EXPECT_FALSE(a.provider.RequestingInterstitial());
}

TEST(AdsIronSource, ShowWithNothingLoadedRequestsAndShowsWhenItArrives) {
    Adapter a;
    a.Start();
    a.provider.ShowInterstitial();  // before the preload: request with show-when-loaded
    // True from the moment a show is pending, before any ad is on screen.
    EXPECT_TRUE(a.provider.ShowingInterstitial());
    a.provider.ShowInterstitial();  // under way: nothing
    EXPECT_EQ(a.sdk.InterstitialLoads(), 1);
    a.h.engine.Step(3);
    EXPECT_EQ(a.hooks["request_success"], 1);
    EXPECT_EQ(a.hooks["show_success"], 1);
    // The routine's preload a second later finds an interstitial being shown: the SDK ignores it.
    a.h.engine.Step(4);
    EXPECT_EQ(a.sdk.InterstitialLoads(), 1);
}

TEST(AdsIronSource, ThreeFailedLoadsAbandonTheRequestUntilTheNextShow) {
    auto network = TestSupport::ScriptedAdNetwork();
    network.interstitial.fillRate = 0.0;
    // The adapter's log line checked below needs this switch. It is global, so it is turned off
    // again once the loads have run, to keep it from affecting later tests.
    Common::Development::SetActiveLog(true);
    Engine::LogCapture log(true);
    Adapter a("{}", network);
    a.Start();
    a.h.engine.Step(static_cast<int>(3 / kFrame));  // the preload at 1 s and its two retries fail
    Common::Development::SetActiveLog(false);
    // The hook is raised for each failed load, retries included: one preload plus two retries
    // gives 3.
    EXPECT_EQ(a.hooks["request_failed"], 3);
    EXPECT_EQ(a.sdk.InterstitialLoads(), 3);
    EXPECT_FALSE(a.provider.RequestingInterstitial());
    EXPECT_FALSE(a.provider.ShowingInterstitial());
    EXPECT_TRUE(
        log.Contains(Engine::LogLevel::Info,
                     "Ads - IronSource interstitial not loaded, code: 509, description : No ads to show"));
    // The next show starts a fresh request.
    a.provider.ShowInterstitial();
    EXPECT_EQ(a.sdk.InterstitialLoads(), 4);
    EXPECT_TRUE(a.provider.RequestingInterstitial());
}

TEST(AdsIronSource, RewardedVideoWatchedToTheEndOrNotAvailable) {
    Adapter a(R"({"is_intertitial_reward_active": false})");
    // The failure hook is raised within the call itself, so no frame has to pass before it can be
    // counted.
    a.provider.ShowRewardVideo();  // nothing set up yet: not available
    EXPECT_EQ(a.hooks["rv_show_failed"], 1);
    a.Start();
    a.h.engine.Step(5);  // loads in 1 s
    EXPECT_TRUE(a.provider.IsRewardVideoAvailable());
    // Drops the hooks raised by initialisation and loading, so the sequence begins with the show.
    a.order.clear();
    a.provider.ShowRewardVideo();
    a.h.engine.Step(static_cast<int>(15.25 / kFrame));
    // The interstitial preload runs alongside the video: it starts at 1 s and loads by 1.5 s,
    // after the list was cleared at 1.25 s. Its hooks would otherwise land in the middle of the
    // expected sequence.
    std::erase_if(a.order, [](const std::string& h) { return h.rfind("rv_", 0) != 0; });
    EXPECT_EQ(a.order, (std::vector<std::string>{"rv_availability", "rv_opened", "rv_started", "rv_ended",
                                                 "rv_rewarded", "rv_closed"}));
}

TEST(AdsIronSource, BannerLoadsAndFailsThroughItsHooks) {
    Adapter a;
    a.Start();
    a.provider.ShowbannerAds({350, 100, "CUSTOM"}, AdsBannerPosition::TOP);
    a.h.engine.Step(3);
    EXPECT_EQ(a.hooks["banner_loaded"], 1);
    EXPECT_TRUE(a.sdk.BannerVisible());
    a.provider.HideBannerAds();
    EXPECT_FALSE(a.sdk.BannerVisible());
    // Settings are read through a live reference, so the change affects the next banner load
    // without a new initialisation.
    a.sdk.Settings().networkAvailable = false;
    a.provider.ShowBannerAdsPlacement({350, 100, "CUSTOM"}, AdsBannerPosition::BOTTOM, "menu");
    a.h.engine.Step(3);
    EXPECT_EQ(a.hooks["banner_failed"], 1);
}
