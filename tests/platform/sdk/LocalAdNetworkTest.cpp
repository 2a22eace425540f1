/*
 * Drives a local ad network through a hand-moved clock and checks what it reports to subscribers,
 * how it loads its settings, and how the analytics recorder writes its lines. Network wires the
 * pieces together: Advance moves the time and ticks the SDK, the subscriptions turn each event
 * into a short string, and Overlay notes what was put on screen. A test calls the SDK, advances,
 * then compares those lists, so order matters as much as content. Nothing waits in real time,
 * because loads and shows are measured against the same clock.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Log.hpp"
#include "platform/sdk/AnalyticsRecorder.hpp"
#include "platform/sdk/LocalAdNetwork.hpp"
#include "support/TempFolder.hpp"

using namespace Engine::Sdk;

namespace {

// Stores each overlay call as text, with the seconds cut to a whole number, so a 5.0 second
// interstitial reads "interstitial 5".
struct Overlay : IAdOverlay {
    std::vector<std::string> calls;
    void Present(AdFormat format, double seconds) override {
        calls.push_back((format == AdFormat::Interstitial ? "interstitial " : "rewarded ") +
                        std::to_string(int(seconds)));
    }
    void Dismiss() override { calls.push_back("dismiss"); }
};

// The stand-in on a clock the test moves, recording its rewarded and interstitial events.
struct Network {
    double now = 0;
    AdNetworkSettings settings = [] {
        AdNetworkSettings s;
        s.seed = 3;
        // Loads take exactly 1 second because the shortest and longest load times are equal, and a
        // show lasts 5 seconds. The rewarded video below takes 2 and 15, so every expected event
        // falls on a known tick.
        s.interstitial = {1.0, 1.0, 1.0, 5.0, 10.0};
        s.rewardedVideo = {1.0, 2.0, 2.0, 15.0, 10.0};
        return s;
    }();
    // Must stay below now and settings: members are built in declaration order and this one is
    // built from them. The clock lambda captures this, so a copied Network would still read the
    // time of the one it came from.
    LocalAdNetwork sdk{settings, [this] { return now; }};
    Overlay overlay;
    std::vector<std::string> events;

    Network() {
        sdk.SetOverlay(&overlay);
        auto& e = sdk.Events();
        e.onInterstitialAdReady.Subscribe([this] { events.push_back("i_ready"); });
        e.onInterstitialAdLoadFailed.Subscribe(
            [this](const AdError& err) { events.push_back("i_failed " + std::to_string(err.code)); });
        e.onInterstitialAdOpened.Subscribe([this] { events.push_back("i_opened"); });
        e.onInterstitialAdShowSucceeded.Subscribe([this] { events.push_back("i_shown"); });
        e.onInterstitialAdShowFailed.Subscribe([this](const AdError&) { events.push_back("i_show_failed"); });
        e.onInterstitialAdClicked.Subscribe([this] { events.push_back("i_clicked"); });
        e.onInterstitialAdClosed.Subscribe([this] { events.push_back("i_closed"); });
        e.onRewardedVideoAvailabilityChanged.Subscribe(
            [this](bool a) { events.push_back(a ? "rv_on" : "rv_off"); });
        e.onRewardedVideoAdOpened.Subscribe([this] { events.push_back("rv_opened"); });
        e.onRewardedVideoAdEnded.Subscribe([this] { events.push_back("rv_ended"); });
        e.onRewardedVideoAdRewarded.Subscribe([this](const AdPlacement& p) {
            events.push_back("rv_rewarded " + p.rewardName + " " + std::to_string(p.rewardAmount));
        });
        e.onRewardedVideoAdClosed.Subscribe([this] { events.push_back("rv_closed"); });
    }
    // Ticks once per step, so Advance(1.0) is four ticks of 0.25. The small tolerance stops a
    // rounding error from adding a tick: ten steps of 0.1 sum to slightly less than 1.0 and would
    // otherwise run an eleventh.
    void Advance(double seconds, double step = 0.25) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            now += step;
            sdk.Tick(now);
        }
    }
};

}  // namespace

TEST(LocalAdNetwork, EventsComeFromLaterTicksNeverFromTheCall) {
    Network n;
    n.sdk.Init("key", {AdUnit::Interstitial});
    n.sdk.ShowInterstitial();  // nothing loaded
    EXPECT_TRUE(n.events.empty());
    n.Advance(0.25);
    EXPECT_EQ(n.events, std::vector<std::string>{"i_show_failed"});
    n.sdk.LoadInterstitial();
    n.sdk.LoadInterstitial();  // under way: ignored
    n.Advance(1.0);
    EXPECT_EQ(n.events.back(), "i_ready");
    // The repeated request neither starts a second load nor raises an event of its own.
    EXPECT_EQ(n.sdk.InterstitialLoads(), 1);
}

TEST(LocalAdNetwork, ShownAdIsAnOverlayWithACloseControl) {
    Network n;
    n.sdk.Init("key", {AdUnit::Interstitial, AdUnit::RewardedVideo});
    n.sdk.LoadInterstitial();
    // Long enough for both units: the interstitial needs 1 second and the rewarded video 2. The
    // video loads after Init without a load call. Clearing the events then drops the ready
    // notices, leaving only what the show causes.
    n.Advance(2.0);
    n.events.clear();
    n.sdk.ShowInterstitial();
    n.Advance(0.25);
    n.sdk.ClickAd();
    n.Advance(5.0);
    EXPECT_EQ(n.events, (std::vector<std::string>{"i_opened", "i_shown", "i_clicked", "i_closed"}));
    EXPECT_EQ(n.overlay.calls, (std::vector<std::string>{"interstitial 5", "dismiss"}));

    // A rewarded video closed early grants nothing; watched to the end it rewards.
    n.events.clear();
    n.sdk.ShowRewardedVideo();
    n.Advance(1.0);
    // One second into a 15 second video. The close is reported by the next tick, hence the short
    // Advance before the check.
    n.sdk.CloseAd();
    n.Advance(0.25);
    EXPECT_EQ(n.events, (std::vector<std::string>{"rv_off", "rv_opened", "rv_closed"}));
    n.Advance(2.0);  // reloaded
    EXPECT_TRUE(n.sdk.IsRewardedVideoAvailable());
    n.events.clear();
    n.sdk.ShowRewardedVideo();
    // The 15 second show plus one tick, since the opening is itself reported by a tick after the
    // call.
    n.Advance(15.25);
    // The reward comes after the end and before the close. Network sets no reward name or amount,
    // so the text shows the defaults.
    EXPECT_EQ(n.events, (std::vector<std::string>{"rv_off", "rv_opened", "rv_ended",
                                                  "rv_rewarded Virtual Item 1", "rv_closed"}));
}

TEST(LocalAdNetwork, NoKeyOrNoNetworkFailsLoads) {
    {
        Network n;
        Engine::LogCapture log(true);
        n.sdk.Init("", {AdUnit::Interstitial, AdUnit::RewardedVideo});
        n.sdk.LoadInterstitial();
        n.Advance(2.0);
        EXPECT_EQ(n.events, std::vector<std::string>{"i_failed 508"});
        // With an empty key the rewarded video stays unavailable, although 2 seconds would have
        // been enough to load it.
        EXPECT_FALSE(n.sdk.IsRewardedVideoAvailable());
    }
    {
        Network n;
        n.settings.networkAvailable = false;
        // Built after the flag is cleared, so it starts offline. Here n only lends its settings
        // and its clock; its own sdk is never initialised.
        LocalAdNetwork offline(n.settings, [&n] { return n.now; });
        std::vector<int> codes;
        offline.Events().onInterstitialAdLoadFailed.Subscribe(
            [&](const AdError& e) { codes.push_back(e.code); });
        offline.Init("key", {AdUnit::Interstitial});
        offline.LoadInterstitial();
        // Advance would tick n.sdk instead, so this moves the shared clock by hand: eight steps of
        // 0.25 make 2 seconds, past the 1 second load time.
        for (int i = 0; i < 8; ++i) offline.Tick(n.now += 0.25);
        EXPECT_EQ(codes, std::vector<int>{520});
    }
}

TEST(LocalAdNetwork, SettingsFileFillsWhatItNamesAndClampsNonsense) {
    TestSupport::TempFolder dir;
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed before Load opens it.
    std::ofstream(dir / "AdNetwork.json") << R"({"network_available": false, "interstitial": {"fill_rate": 7,
        "load_seconds_min": 3, "load_seconds_max": 1}, "rewarded_video": {"reward_amount": 5}})";
    const auto s = AdNetworkSettings::Load(dir / "AdNetwork.json");
    EXPECT_FALSE(s.networkAvailable);
    // A fill rate of 7 is cut to 1.0. The longest load time of 1 lies below the shortest of 3, so
    // it is raised to 3. The rewarded show time is not in the file and keeps its default.
    EXPECT_EQ(s.interstitial.fillRate, 1.0);
    EXPECT_EQ(s.interstitial.loadSecondsMax, 3.0);
    EXPECT_EQ(s.rewardedVideo.showSeconds, 15.0);
    EXPECT_EQ(s.rewardAmount, 5);
    Engine::LogCapture log(true);
    AdNetworkSettings::Load(dir / "missing.json");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Ad network settings not found"));
    // The shipped settings load.
    const auto shipped =
        AdNetworkSettings::Load(std::filesystem::path(GLOWDASH_SOURCE_ASSETS) / "settings/AdNetwork.json");
    EXPECT_EQ(shipped.rewardedVideo.showSeconds, 15.0);
}

TEST(AnalyticsRecorder, AppendsOneTypedLinePerCallAndWarnsOnceWhenItCannotWrite) {
    TestSupport::TempFolder dir;
    double clock = 1.5;
    {
        AnalyticsRecorder recorder(dir / "analytics.jsonl", [&] { return clock; });
        // An ordered_json keeps insertion order, so "b" stays ahead of "a" in the line; a plain
        // json object would sort the keys.
        recorder.Record("engine", "e1", nlohmann::ordered_json{{"b", 1}, {"a", "x"}});
        // Moved between the two calls to show that the time is read for each record and not once
        // at construction.
        clock = 2.0;
        recorder.Record("firebase", "e2", nullptr);
    }
    std::ifstream in(dir / "analytics.jsonl");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(l1, R"({"time":1.5,"destination":"engine","event":"e1","params":{"b":1,"a":"x"}})");
    EXPECT_EQ(l2, R"({"time":2.0,"destination":"firebase","event":"e2","params":{}})");

    Engine::LogCapture log(true);
    // The parent folder does not exist, so the file cannot be opened. Two records are tried, yet
    // one warning is expected.
    AnalyticsRecorder broken(dir / "no-such-folder" / "analytics.jsonl", nullptr);
    broken.Record("engine", "x", nullptr);
    broken.Record("engine", "y", nullptr);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
}
