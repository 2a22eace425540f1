/*
 * Checks the names, parameter order and JSON types of analytics events by comparing the last line
 * recorded for Firebase with an exact string. The helper tests start from a Catalogue, which
 * brings up an engine and a FirebaseManager until its analytics are ready; after that the static
 * helper functions can be called without passing the manager. Song download events arrive by two
 * paths, direct calls and signals on the engine's bus, and both end in the same recorded list. The
 * last test stands apart: it checks that user counters survive closing and reopening a preferences
 * file.
 */
#include <gtest/gtest.h>

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Preferences.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/FirebaseManager.hpp"
#include "services/ServicesHarness.hpp"

using GameTools::AnalyticsHelper;
using TestSupport::ServicesHarness;

namespace {

// The harness must be declared before the manager reference, because members are initialised in
// declaration order and the reference is made from the harness's engine and SDKs.
struct Catalogue {
    ServicesHarness h;
    Kelmora::Utils::FirebaseManager& firebase =
        h.engine->CreateGameObject("Firebase")
            .AddComponent<Kelmora::Utils::FirebaseManager>(h.sdks->Firebase());
    Catalogue() {
        // Must be set before Init, so that start-up covers analytics without a remote config
        // fetch.
        firebase.enableFirebaseRemoteConfig = false;
        firebase.Init();
        // Initialisation finishes over several frames at most, so the engine is stepped until it
        // reports success rather than for a fixed count.
        h.StepUntil([&] { return firebase.IsFirebaseAnalyticInitSuccess(); });
    }
    // Joins the event name and its parameters as compact JSON, for example button_click
    // {"name":"play_track"}. With nothing recorded it returns an empty text, so a comparison fails
    // instead of reading past the list.
    std::string Last() const {
        const auto lines = h.Analytics("firebase");
        return lines.empty() ? "" : lines.back().event + " " + lines.back().params.dump();
    }
};

}  // namespace

TEST(AnalyticsHelper, EventsCarryTheirParametersInOrderWithTheirTypes) {
    Catalogue c;
    // The song name is passed before the id, yet the event writes song_id first. The id "user12"
    // gives personal_song 1, while "song1" below gives 0.
    AnalyticsHelper::EventSongFail("Artist;Title", "user12", 3, "Ads", 40, 1200, 61, 7, "fast", "decoy");
    EXPECT_EQ(
        c.Last(),
        R"(song_fail {"song_id":"user12","song_name":"Artist;Title","level":3,"unlock":"Ads","progress":40,)"
        R"("score":1200,"playtime":61,"currency":7,"challenge":"fast","obstacle":"decoy",)"
        R"("event_name":"song_fail","personal_song":1})");
    AnalyticsHelper::EventSongEnd("A;B", "song1", 2, "Default");
    EXPECT_EQ(c.Last(), R"(song_end {"song_id":"song1","song_name":"A;B","level":2,"unlock":"Default",)"
                        R"("event_name":"song_end","personal_song":0})");
    AnalyticsHelper::EventSongResult("A;B", "song1", 2, "Gift", 100, 50, 9, 3);
    EXPECT_EQ(c.Last(),
              R"(song_result {"song_id":"song1","song_name":"A;B","level":2,"unlock":"Gift","progress":100,)"
              R"("score":50,"playtime":9,"currency":3,"event_name":"song_result","personal_song":0})");
    GameTools::AnalyticsData data{"A;B", "s9", 9, 0, "Progression", 55, 900, 30, 4, ""};
    AnalyticsHelper::EventShare(data);
    EXPECT_EQ(c.Last(), R"(share {"song_name":"A;B","song_id":"s9","song_index":9,"unlock":"Progression",)"
                        R"("user_track":0,"progress":55,"score":900,"playtime":30,"currency":4})");
    AnalyticsHelper::EventBuy("skin_3", "skin", -250);
    // The price stays a signed number: -250 is expected without quotes.
    EXPECT_EQ(c.Last(), R"(item_buy {"name":"skin_3","type":"skin","value":-250})");
    AnalyticsHelper::EventSkinUsage("skin_3");
    EXPECT_EQ(c.Last(), R"(item_usage {"name":"skin_3","type":"skin"})");
    AnalyticsHelper::EventButtonClick("play_track");
    EXPECT_EQ(c.Last(), R"(button_click {"name":"play_track"})");
}

TEST(AnalyticsHelper, RewardPlacementCarriesCooldownOnlyInItsThreeArgumentForm) {
    Catalogue c;
    AnalyticsHelper::EventRewardedVideoPlacement("double_result", true);
    EXPECT_EQ(c.Last(), R"(reward_placement {"placement":"double_result","result":"watched"})");
    // The second argument chooses "watched" or "failed"; the third, when given, adds a cooldown of
    // "after" for true and "before" for false.
    AnalyticsHelper::EventRewardedVideoPlacement("reborn", false, true);
    EXPECT_EQ(c.Last(), R"(reward_placement {"placement":"reborn","result":"failed","cooldown":"after"})");
    AnalyticsHelper::EventRewardedVideoPlacement("reborn", true, false);
    EXPECT_EQ(c.Last(), R"(reward_placement {"placement":"reborn","result":"watched","cooldown":"before"})");
}

TEST(AnalyticsHelper, DownloadTimeIsMeasuredInGameTimeFromTheLastStart) {
    Catalogue c;
    c.h.engine.Step(6);  // game time is now 1.5 s past the set-up frames
    // Read from the clock instead of written as 1.5, because the set-up frames have already moved
    // game time on.
    const double now = c.h.engine->GetTime().GameTime();
    AnalyticsHelper::EventLoadTrackSuccess(c.h.engine->GetTime(), "A;B", "s1");
    // Without a start this run: measured from game time 0.
    EXPECT_DOUBLE_EQ(c.h.Analytics("firebase").back().params["response_time"].get<double>(), now);
    AnalyticsHelper::EventLoadTrackStart(c.h.engine->GetTime(), "A;B", "s1");
    // Three frames of 0.25 s give the response_time of 0.75 expected below.
    c.h.engine.Step(3);
    AnalyticsHelper::EventLoadTrackSuccess(c.h.engine->GetTime(), "A;B", "s1");
    EXPECT_EQ(c.Last(),
              R"(get_mp3_success {"song_name":"A;B","song_id":"s1","response_time":0.75,"retry_time":0})");
    AnalyticsHelper::EventLoadTrackFail("A;B", "s1", "HTTP/1.1 404 Not Found");
    EXPECT_EQ(c.Last(),
              R"(get_mp3_fail {"song_name":"A;B","song_id":"s1","reason":"HTTP/1.1 404 Not Found"})");
}

TEST(AnalyticsHelper, SongDownloadSignalsAreReportedWhileTheFirebaseManagerLives) {
    using Download = Lumenrun::SignalTrackDownload;
    Catalogue c;
    Engine::SignalBus& bus = c.h.engine->Signals();
    bus.Send(Download{Download::Stage::START, "A;B", "s1", {}});
    EXPECT_EQ(c.Last(), R"(get_mp3_start {"song_name":"A;B","song_id":"s1"})");
    bus.Send(Download{Download::Stage::FAIL, "A;B", "s1", "timed out"});
    EXPECT_EQ(c.Last(), R"(get_mp3_fail {"song_name":"A;B","song_id":"s1","reason":"timed out"})");
    // Two frames of 0.25 s pass between START and SUCCESS, hence 0.5. The FAIL in between does not
    // restart the measurement.
    c.h.engine.Step(2);
    bus.Send(Download{Download::Stage::SUCCESS, "A;B", "s1", {}});
    EXPECT_EQ(c.Last(),
              R"(get_mp3_success {"song_name":"A;B","song_id":"s1","response_time":0.5,"retry_time":0})");

    // Remembering the count lets the end of the test prove that the later signal adds no event.
    const size_t reported = c.h.Analytics("firebase").size();
    c.h.engine->Destroy(c.firebase.gameObject());
    // The frame after Destroy comes before the receiver count is read. From here on c.firebase
    // must not be used, since its object has been destroyed.
    c.h.engine.Step(1);
    EXPECT_EQ(bus.ReceiverCount<Download>(), 0u);
    bus.Send(Download{Download::Stage::START, "A;B", "s2", {}});
    EXPECT_EQ(c.h.Analytics("firebase").size(), reported);
}

TEST(AnalyticsHelper, ExceptionEventNamesTheType) {
    Catalogue c;
    // Only the exception is passed in: the event takes its name from the qualified type, its
    // stack_trace from the message, and the placement is supplied by LogException.
    AnalyticsHelper::LogException(Engine::Sdk::RemoteConfigFormatError("bad value"));
    EXPECT_EQ(c.Last(), R"(exception {"name":"Engine::Sdk::RemoteConfigFormatError",)"
                        R"("placement":"OnRemoteConfigFetchComplete","stack_trace":"bad value"})");
}

TEST(UserPropertiesTracker, CountersAddUpInTheStoredPreferences) {
    TestSupport::TempFolder dir;
    const auto file = dir / "preferences.json";
    {
        // The inner scope ends the first tracker and its preferences before the file is opened
        // again, so the counts below come from the stored file and not from memory.
        Engine::Preferences prefs(file);
        Engine::Sdk::UserPropertiesTracker tracker(prefs);
        tracker.IncrementInterstitialShow();
        tracker.IncrementInterstitialShow();
        tracker.IncrementRewardedFinish();
        // A stored value that is not a number counts as 0, so the next increment makes it 1.
        prefs.SetString("user_properties.banner_click", "garbage");
        tracker.IncrementBannerClick();
    }
    Engine::Preferences prefs(file);
    Engine::Sdk::UserPropertiesTracker tracker(prefs);
    tracker.IncrementInterstitialShow();
    using T = Engine::Sdk::UserPropertiesTracker;
    // Two shows from the first session plus one from the second.
    EXPECT_EQ(tracker.Count(T::InterstitialShow), 3);
    EXPECT_EQ(tracker.Count(T::RewardedFinish), 1);
    EXPECT_EQ(tracker.Count(T::BannerClick), 1);
    EXPECT_EQ(tracker.Count(T::InterstitialClick), 0);
}
