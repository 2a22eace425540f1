/*
 * Runs FirebaseManager against a local Firebase SDK and checks its typed getters, its two
 * notifications and its log lines. A config source, a scripted fetch result or a dependency status
 * goes in before Init, because Init sets off the dependency check and the fetch. Remote assembles
 * the engine, the SDK and the manager, and registers the defaults when the dependency check
 * reports. Results arrive while frames are stepped, so most tests step until a condition holds
 * instead of counting frames. The two events are reached through static functions, so subscribers
 * have to remove themselves before they are destroyed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/Development.hpp"
#include "platform/engine/Log.hpp"
#include "services/FirebaseManager.hpp"
#include "services/ServicesHarness.hpp"

using namespace Kelmora::Utils;
using Engine::LogLevel;
using Engine::Sdk::FetchFailureReason;
using Engine::Sdk::FetchScript;
using Engine::Sdk::FetchTaskResult;
using Engine::Sdk::LastFetchStatus;
using Engine::Sdk::RemoteConfigFormatError;
using TestSupport::ServicesHarness;

namespace {

// Records the two notifications and the thread they ran on.
struct Notifications {
    // One entry per notification, so comparing the whole list with a single value also catches a
    // notification that arrives twice.
    std::vector<bool> dependency;
    std::vector<bool> fetch;
    std::vector<std::thread::id> threads;
    // Subscription ids, kept so the destructor can remove exactly these two handlers.
    Engine::Sdk::SdkEvent<bool>::Id a, b;
    Notifications() {
        a = FirebaseManager::onCheckFirebaseDependencyFinish().Subscribe([this](bool ok) {
            dependency.push_back(ok);
            threads.push_back(std::this_thread::get_id());
        });
        b = FirebaseManager::onRemoteConfigFetchComplete().Subscribe([this](bool ok) {
            fetch.push_back(ok);
            threads.push_back(std::this_thread::get_id());
        });
    }
    // The handlers hold `this` and the events outlast the object, so a handler left behind would
    // write into a destroyed object when a later test raises the event.
    ~Notifications() {
        FirebaseManager::onCheckFirebaseDependencyFinish().Unsubscribe(a);
        FirebaseManager::onRemoteConfigFetchComplete().Unsubscribe(b);
    }
};

// Turns the development log on for a scope. The destructor sets it to false whatever it was
// before, so a nested instance would switch it off for the outer one.
struct DevelopmentLog {
    DevelopmentLog() { Common::Development::SetActiveLog(true); }
    ~DevelopmentLog() { Common::Development::SetActiveLog(false); }
};

// The folder is declared first and so outlives the harness that reads from it. The manager belongs
// to a game object in the harness's engine, and `firebase` is only a reference to it: after
// DestroyAll it must not be used.
struct Remote {
    TestSupport::TempFolder dir;
    ServicesHarness h;
    FirebaseManager& firebase =
        h.engine->CreateGameObject("Firebase").AddComponent<FirebaseManager>(h.sdks->Firebase());
    Notifications notes;

    // The default text mixes a fraction, an integer beyond 32 bits, a number written as text, a
    // boolean, text that is no number, and an object, so one fetch covers the different
    // conversions.
    explicit Remote(const std::string& serverJson = R"({"delay_in_seconds_between_interstitial_ads": 12.5,
        "default_max_games_between_interstitial_ads": 4294967301, "ui_version": "3", "playback_in_menu": false,
        "broken_number": "twelve", "nested": {"ignored": 1}})") {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the SDK is pointed at it.
        std::ofstream(dir / "remote.json") << serverJson;
        h.sdks->Firebase().SetRemoteConfigSource((dir / "remote.json").string());
        // The start-up registers its defaults once the SDK is ready.
        defaults = FirebaseManager::onCheckFirebaseDependencyFinish().Subscribe([this](bool) {
            // Two of these keys are also in the default server text with other values, which shows
            // a fetched value winning over its default (12.5 over 2.0). kel_test_value is missing
            // there, so its default has to answer. The handler ignores the outcome it is passed,
            // so the defaults are registered after a failed check too.
            firebase.SetDefaultValues({{"kel_test_value", std::string("default value")},
                                       {"default_max_games_between_interstitial_ads", int64_t{1}},
                                       {"delay_in_seconds_between_interstitial_ads", 2.0}});
        });
    }
    // Runs before the members are destroyed, so the handler is gone while the manager it uses
    // still exists.
    ~Remote() { FirebaseManager::onCheckFirebaseDependencyFinish().Unsubscribe(defaults); }
    Engine::Sdk::SdkEvent<bool>::Id defaults = 0;
    // Either outcome of the fetch ends the wait. Where no fetch takes place this would run into
    // the harness's time limit, so such tests call Init and wait for something else.
    void InitAndWaitForFetch() {
        firebase.Init();
        h.StepUntil([&] { return !notes.fetch.empty(); });
    }
};

}  // namespace

TEST(RemoteConfig, FetchFromAFileActivatesValuesAndNotifiesOnTheMainThread) {
    DevelopmentLog dev;
    Engine::LogCapture log(true);
    Remote r;
    r.InitAndWaitForFetch();

    EXPECT_EQ(r.notes.dependency, std::vector<bool>{true});
    EXPECT_EQ(r.notes.fetch, std::vector<bool>{true});
    // The handlers noted the thread they ran on. It has to be this one, the thread that steps the
    // frames, even if the work behind them ran elsewhere.
    for (const auto& id : r.notes.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(r.firebase.IsFirebaseAnalyticInitSuccess());
    EXPECT_TRUE(r.h.sdks->Firebase().AnalyticsCollectionEnabled());
    EXPECT_TRUE(r.h.sdks->Firebase().DeveloperMode());
    EXPECT_EQ(r.h.sdks->Firebase().SubscribedTopics(), std::vector<std::string>{"TestTopic"});
    const char* fetched =
        "Firebase RemoteConfig Fetch completed successfully!, Developer to do with Firebase Remote Config "
        "Here";
    // The last text stops at the bracket because the time after it changes from run to run.
    for (const char* line : {"Kelmora InitializeFirebase", "Firebase Messaging Initialized",
                             "RemoteConfig Fetching data...", "RemoteConfig configured and ready!", fetched,
                             "RemoteConfig Remote data loaded and ready (last fetch time "})
        EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;

    // Fetched values, the registered default where the server has none.
    EXPECT_EQ(r.firebase.GetFloatValueRemoteConfig("delay_in_seconds_between_interstitial_ads"), 12.5f);
    EXPECT_EQ(r.firebase.GetStringValueRemoteConfig("kel_test_value"), "default value");
    EXPECT_EQ(r.firebase.GetStringValueRemoteConfig("ui_version"), "3");
    EXPECT_FALSE(r.firebase.GetBoolValueRemoteConfig("playback_in_menu"));
    // The 64-bit value narrowed to 32 bits.
    EXPECT_EQ(r.firebase.GetLongValueRemoteConfig("default_max_games_between_interstitial_ads"), 4294967301);
    // 4294967301 is 2^32 + 5, so keeping the low 32 bits leaves 5; the read wraps and does not
    // raise.
    EXPECT_EQ(r.firebase.GetIntValueRemoteConfig("default_max_games_between_interstitial_ads"), 5);
    // Values that do not convert raise; a key with neither value nor default reads as empty text.
    EXPECT_THROW(r.firebase.GetIntValueRemoteConfig("broken_number"), RemoteConfigFormatError);
    EXPECT_THROW(r.firebase.GetBoolValueRemoteConfig("ui_version"), RemoteConfigFormatError);
    // A registered default goes through the same conversion as a fetched value, so text that is no
    // number raises here as well.
    EXPECT_THROW(r.firebase.GetFloatValueRemoteConfig("kel_test_value"), RemoteConfigFormatError);
    EXPECT_EQ(r.firebase.GetStringValueRemoteConfig("content_url"), "");
    // The missing key reads as empty text, which is no number, so the caller gets an exception and
    // not a quiet 0.
    EXPECT_THROW(r.firebase.GetLongValueRemoteConfig("additional_loops_number"), RemoteConfigFormatError);
    EXPECT_EQ(r.firebase.GetStringValueRemoteConfig("nested"), "");  // objects are not config values

    // Drops the lines of the start-up, so the first one left is the heading written by
    // DisplayAllKeys.
    log.Clear();
    r.firebase.DisplayAllKeys();
    const auto lines = log.Texts(LogLevel::Info);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "RemoteConfig Current Keys:");
    // This key exists only as a default, so the listing covers defaults as well as fetched keys.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Firebase Remotes Key:kel_test_value"), lines.end());
}

// The values are JSON strings, so the getters do the parsing. Whole numbers take a sign but
// neither a leading space nor an exponent, while the double read accepts 1e3 as 1000. Booleans
// accept TRUE in capitals and 0, but not yes.
TEST(RemoteConfig, TypedReadsOfServerValues) {
    Remote r(
        R"({"i": "-17", "plus": "+3", "space": " 4", "d": "1e3", "b1": "TRUE", "b0": "0", "bad": "yes"})");
    r.InitAndWaitForFetch();
    EXPECT_EQ(r.firebase.GetIntValueRemoteConfig("i"), -17);
    EXPECT_EQ(r.firebase.GetIntValueRemoteConfig("plus"), 3);
    EXPECT_THROW(r.firebase.GetIntValueRemoteConfig("space"), RemoteConfigFormatError);
    EXPECT_THROW(r.firebase.GetIntValueRemoteConfig("d"), RemoteConfigFormatError);
    EXPECT_EQ(r.firebase.GetDoubleValueRemoteConfig("d"), 1000.0);
    EXPECT_TRUE(r.firebase.GetBoolValueRemoteConfig("b1"));
    EXPECT_FALSE(r.firebase.GetBoolValueRemoteConfig("b0"));
    EXPECT_THROW(r.firebase.GetBoolValueRemoteConfig("bad"), RemoteConfigFormatError);
}

// The notified value tells whether the fetch task itself completed, not whether new values
// arrived. A canceled or faulted task answers false; a completed one answers true even when its
// status is pending or failure.
TEST(RemoteConfig, FetchFailuresAnswerFalseAndSdkStatusesAnswerTrue) {
    struct Case {
        const char* name;
        // Without a script the fetch really reads the source, which is how the first two cases
        // fail.
        std::optional<FetchScript> script;
        std::string serverJson;  // used without a script
        bool result;
        const char* logLine;
    };
    const Case cases[] = {
        {"unreadable source", std::nullopt, "", false, "RemoteConfig Fetch encountered an error."},
        {"not an object", std::nullopt, "[1]", false, "RemoteConfig Fetch encountered an error."},
        {"canceled", FetchScript{FetchTaskResult::Canceled}, "{}", false, "RemoteConfig Fetch canceled."},
        {"faulted", FetchScript{FetchTaskResult::Faulted}, "{}", false, "Firebase RemoteConfig Fetch Error"},
        {"pending", FetchScript{FetchTaskResult::Completed, LastFetchStatus::Pending}, "{}", true,
         "RemoteConfig Latest Fetch call still pending."},
        {"throttled",
         FetchScript{FetchTaskResult::Completed, LastFetchStatus::Failure, FetchFailureReason::Throttled},
         "{}", true, "RemoteConfig Fetch throttled until "},
        {"failed",
         FetchScript{FetchTaskResult::Completed, LastFetchStatus::Failure, FetchFailureReason::Error}, "{}",
         true, "RemoteConfig Fetch failed for unknown reason"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopmentLog dev;
        Engine::LogCapture log(true);
        Remote r(c.serverJson);
        // An empty text marks the unreadable case: the source is moved to a file that was never
        // written.
        if (c.serverJson.empty())
            r.h.sdks->Firebase().SetRemoteConfigSource((r.dir / "missing.json").string());
        if (c.script) r.h.sdks->Firebase().ScriptNextFetch(*c.script);
        r.InitAndWaitForFetch();
        // A fetch that fails at once can answer before the dependency check has registered the
        // defaults (on a loaded machine); the defaults are asked for once both have happened.
        r.h.StepUntil([&] { return !r.notes.dependency.empty(); });
        EXPECT_EQ(r.notes.fetch, std::vector<bool>{c.result});
        EXPECT_TRUE(log.Contains(LogLevel::Info, c.logLine)) << c.logLine;
        // Nothing was activated: the registered default answers.
        EXPECT_EQ(r.firebase.GetDoubleValueRemoteConfig("delay_in_seconds_between_interstitial_ads"), 2.0);
    }
}

TEST(RemoteConfig, FetchFromAnHttpAddress) {
    httplib::Server server;
    server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"content_url": "http://127.0.0.1/catalogue.csv", "additional_loops_number": 2})",
                        "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs its own thread. The loop
    // below holds the test back until the server is running, before the address is used.
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    {
        // The inner scope destroys the engine and the SDK while the server still runs, so the
        // client side is gone before the stop.
        Remote r;
        r.h.sdks->Firebase().SetRemoteConfigSource("http://127.0.0.1:" + std::to_string(port) + "/config");
        r.InitAndWaitForFetch();
        EXPECT_EQ(r.notes.fetch, std::vector<bool>{true});
        EXPECT_EQ(r.firebase.GetStringValueRemoteConfig("content_url"), "http://127.0.0.1/catalogue.csv");
        EXPECT_EQ(r.firebase.GetIntValueRemoteConfig("additional_loops_number"), 2);
    }
    // stop makes listen_after_bind return. Joining first would wait forever.
    server.stop();
    thread.join();
}

TEST(RemoteConfig, UnavailableDependenciesStartNothing) {
    Engine::LogCapture log(true);
    Remote r;
    r.h.sdks->Firebase().SetDependencyStatus(Engine::Sdk::DependencyStatus::UnavailableMissing);
    r.firebase.Init();
    // No fetch follows a failed check, so the wait is for the published status instead.
    r.h.StepUntil([&] {
        return r.firebase.GetDependencyStatus() == Engine::Sdk::DependencyStatus::UnavailableMissing;
    });
    // A few more frames deliver the queued notification and give a wrongly started fetch or a
    // second notification time to show up before the checks.
    r.h.engine.Step(4);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Could not resolve all Firebase dependencies: unavailable_missing"));
    // Whoever waits for the service hears once that it will not become ready.
    EXPECT_EQ(r.notes.dependency, std::vector<bool>{false});
    EXPECT_TRUE(r.notes.fetch.empty());
    EXPECT_FALSE(r.firebase.IsFirebaseAnalyticInitSuccess());
    EXPECT_EQ(r.h.sdks->Firebase().FetchCount(), 0);
}

TEST(RemoteConfig, DependencyStatusIsPublishedAfterItsLogLine) {
    // A reader that sees the status must also find the check's log line.
    const struct {
        Engine::Sdk::DependencyStatus status;
        std::string line;
    } cases[] = {
        {Engine::Sdk::DependencyStatus::UnavailableMissing,
         "Could not resolve all Firebase dependencies: unavailable_missing"},
        {Engine::Sdk::DependencyStatus::Available, "Kelmora InitializeFirebase"},
    };
    for (const auto& c : cases) {
        Engine::LogCapture quiet(true);
        Remote r;
        // Atomic because the sink runs on whichever thread writes the line, while the test thread
        // steps frames and reads the results.
        std::atomic<bool> lineSeen{false};
        // Starts at the value the last check must not find, so a sink that never ran cannot pass
        // for a correct order.
        std::atomic<Engine::Sdk::DependencyStatus> statusAtLine{c.status};
        const auto sink = Engine::Log::AddSink([&](LogLevel, std::string_view text) {
            if (text != c.line) return;
            statusAtLine.store(r.firebase.GetDependencyStatus());
            lineSeen.store(true);
        });
        r.h.sdks->Firebase().SetDependencyStatus(c.status);
        r.firebase.Init();
        r.h.StepUntil([&] { return r.firebase.GetDependencyStatus() == c.status; });
        // The sink captures locals by reference, so it is removed before they go out of scope.
        Engine::Log::RemoveSink(sink);
        EXPECT_TRUE(lineSeen.load()) << c.line;
        // UnavailableOther is what the manager reports until the check publishes its result, so
        // seeing it inside the sink proves the line came first.
        EXPECT_EQ(statusAtLine.load(), Engine::Sdk::DependencyStatus::UnavailableOther) << c.line;
    }
}

TEST(RemoteConfig, NothingIsDeliveredForAManagerDestroyedMeanwhile) {
    Remote r;
    r.firebase.Init();
    // Destroyed straight after Init and before a frame has run, so whatever the check or the fetch
    // delivers later finds no manager.
    r.h.engine->Objects().DestroyAll();
    for (int i = 0; i < 20; ++i) r.h.engine.Step();
    EXPECT_TRUE(r.notes.dependency.empty());
    EXPECT_TRUE(r.notes.fetch.empty());
}

TEST(FirebaseMessaging, TokenIsNeverLoggedAndMessagesAreWrittenOut) {
    Engine::LogCapture log(true);
    ServicesHarness h;
    // Init is not called here; the token and the messages are expected without it.
    h.engine->CreateGameObject("Firebase").AddComponent<FirebaseManager>(h.sdks->Firebase());
    h.StepUntil([&] { return !h.sdks->Firebase().Token().empty(); });
    const std::string token = h.sdks->Firebase().Token();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Firebase Received Registration Token: "));
    // The wait above matters for this search too: an empty token would be found at position 0 of
    // each line and fail the check.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos);

    log.Clear();
    Engine::Sdk::FirebaseMessage message;
    message.from = "sender";
    message.link = "https://example.invalid/x";
    message.notification = Engine::Sdk::FirebaseNotification{"Hi", "Come back"};
    message.data = {{"k", "v"}};
    h.sdks->Firebase().DeliverMessage(message);
    h.engine.Step();
    // Compares the complete list, so the order of the lines, the two-space indent of the data and
    // the absence of other Info lines are all fixed.
    EXPECT_EQ(log.Texts(LogLevel::Info),
              (std::vector<std::string>{"title: Hi", "body: Come back", "from: sender",
                                        "link: https://example.invalid/x", "data:", "  k: v"}));
}
