/*
 * Runs ad requests from the Advertising facade down to the local ad network and checks which
 * answer comes back to the caller. Each test builds a Stack, which loads the build settings, steps
 * one frame and initialises AdHelper with the key, then advances game time in 0.25 s frames until
 * the request is settled. Answers collect in one list, so a repeated answer shows up as well as a
 * wrong one.
 */
#include <gtest/gtest.h>

#include "core/Session.hpp"
#include "services/AdHelper.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticService.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

using namespace Kelmora::Utils;
using Lumenrun::Advertising;
using TestSupport::ServicesHarness;

namespace {

// The whole stack over the local ad network: facade, mediator, adapter, stand-in, analytics.
struct Stack {
    // Members initialise in declaration order, so the harness has to come first: the object and
    // its components are made from its engine and SDKs.
    ServicesHarness h{0.25};
    Engine::GameObject& object = h.engine->CreateGameObject("Services");
    Lumenrun::GameInitialManager& settings = object.AddComponent<Lumenrun::GameInitialManager>();
    AnalyticService& analytics =
        object.AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution());
    AdHelper& ads = object.AddComponent<AdHelper>(h.sdks->AdNetwork());
    std::vector<std::string> answers;

    explicit Stack(const std::string& key = "local-key") {
        analytics.isShowDebugLog = false;
        settings.SetSettingJson(R"({"ironsrc_android_key": ")" + key + R"("})");
        settings.InitSettingDataFromJson();
        h.engine.Step();
        ads.Initialize(settings.InitSettingData()->ironsrc_android_key, &h.sdks->Tracker());
        // Session is a shared instance, so values left by an earlier test would carry over. A zero
        // interval keeps the time rule from refusing the request.
        Lumenrun::Session::Instance().LastTimeInterstitialShown = 0.0;
        Lumenrun::Session::Instance().SecondsBetweenInterstitialAds = 0.0;
    }
    Advertising::Action Note(const std::string& text) {
        return [this, text] { answers.push_back(text); };
    }
};

}  // namespace

TEST(AdsEndToEnd, RewardedVideoWatchedToTheEndGrantsTheReward) {
    Stack s;
    s.h.engine.Step(static_cast<int>(3 / 0.25));  // rewarded videos set up at 2 s and loaded 1 s later
    ASSERT_TRUE(Advertising::IsRewardedVideoLoaded());
    Advertising::ShowRewardVideo(*s.h.engine, s.Note("watched"), s.Note("failed"));
    // 14 s is 56 frames, with the video still on screen. The 8 frames after it bring the total to
    // 16 s, by which time the video has ended and been answered.
    s.h.engine.Step(static_cast<int>(14 / 0.25));
    EXPECT_TRUE(s.answers.empty());
    EXPECT_TRUE(s.h.sdks->AdNetwork().Showing());
    s.h.engine.Step(8);
    EXPECT_EQ(s.answers, std::vector<std::string>{"watched"});
    EXPECT_FALSE(s.ads.LoadingRewardVideo());
    const auto events = s.h.Events("engine");
    for (const char* e :
         {"videoads_enter", "videoads_click", "videoads_show", "videoads_end", "videoads_finish"})
        EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
    EXPECT_EQ(std::find(events.begin(), events.end(), "fullads_request_fail"), events.end());
}

TEST(AdsEndToEnd, InterstitialShownAndClosedAnswersWatchedOnce) {
    Stack s;
    s.h.engine.Step(static_cast<int>(2 / 0.25));  // the preload is ready
    Advertising::ShowInterstitial(*s.h.engine, s.Note("watched"), s.Note("failed"));
    s.h.engine.Step(static_cast<int>(6 / 0.25));  // shown for 5 s, then closed
    EXPECT_EQ(s.answers, std::vector<std::string>{"watched"});
    // This reaches 21 s after the request, beyond the 12 s time-out, so a second answer would be
    // in the list by now.
    s.h.engine.Step(static_cast<int>(15 / 0.25));  // no late time-out answer
    EXPECT_EQ(s.answers, std::vector<std::string>{"watched"});
    using T = Engine::Sdk::UserPropertiesTracker;
    EXPECT_EQ(s.h.sdks->Tracker().Count(T::InterstitialShow), 1);
    EXPECT_EQ(s.h.sdks->Tracker().Count(T::InterstitialFinish), 1);
}

TEST(AdsEndToEnd, WithoutAnApplicationKeyNoAdEverShows) {
    Stack s("");
    s.h.engine.Step(static_cast<int>(3 / 0.25));
    EXPECT_FALSE(Advertising::IsRewardedVideoLoaded());
    Advertising::ShowInterstitial(*s.h.engine, s.Note("watched"), s.Note("failed"));
    // Waiting 15 s outlasts the 12 s time-out, so the list holds the final outcome and not a
    // request still pending.
    s.h.engine.Step(static_cast<int>(15 / 0.25));
    EXPECT_EQ(s.answers, std::vector<std::string>{"failed"});
    EXPECT_FALSE(s.h.sdks->AdNetwork().Showing());
}
