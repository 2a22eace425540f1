/*
 * Steps the start scene inside the test process until the menu opens, and checks what start-up did
 * on the way: copied remote values, started services, scheduled reminders and stored the song
 * catalogue. StartRun loads the start scene without stepping it, which leaves a gap in which a
 * test changes Session, the managers or files before StepUntilScene lets the routines run. Session
 * and the managers are shared instances, so each StartRun clears them at both ends. Loopback
 * supplies the good, wrong and stalled answers for downloads.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "app/SceneFlow.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/sdk/SdkEvent.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaver.hpp"
#include "services/AppsFlyerService.hpp"
#include "services/FirebaseManager.hpp"
#include "services/GameInitialManager.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"
#include "services/ServicesHarness.hpp"
#include "services/StartSceneController.hpp"
#include "services/StarterScene.hpp"

namespace {

using Engine::LogLevel;
using Glowdash::App::SceneSetup;
using Lumenrun::Session;
using Lumenrun::StartSceneController;
using TestSupport::ServicesHarness;

// Returns the first line of the catalogue and the next `songs` lines, including the last line
// break. With 2 the loop finds three line breaks, so the header and two rows remain. If the file
// has fewer lines, the search ends early and the whole text is returned.
std::string Catalogue(int songs) {
    const std::string all =
        Engine::FileSystem::ReadText(std::filesystem::path(GLOWDASH_SOURCE_ASSETS) / "Content.csv");
    std::size_t end = 0;
    for (int line = 0; line <= songs && end != std::string::npos; ++line) end = all.find('\n', end + 1);
    return all.substr(0, end == std::string::npos ? all.size() : end + 1);
}

// A loopback server: "/good" a catalogue, "/html" an error page, "/stall" never answers until the
// server goes; "/config" the remote configuration set by the test.
class Loopback {
public:
    Loopback() {
        server.Get("/good", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(Catalogue(7), "text/csv");
        });
        server.Get("/html", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
        });
        // Holds the request open without an answer, so a client can only leave through its own
        // time limit. Polling the flag lets the destructor end the wait.
        server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content("", "text/plain");
        });
        // The system picks a free port, so Url is only meaningful after this call. The constructor
        // then waits until the server runs, so that no test sends a request too early.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    // The flag must be set first: a handler still waiting in "/stall" would otherwise keep the
    // server thread from finishing, and join would never return.
    ~Loopback() {
        release = true;
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    // Atomic because handlers count on the server's threads while the test reads and resets the
    // value on its own.
    std::atomic<int> hits{0};
    std::atomic<bool> release{false};
    int port = 0;
    std::thread thread;
};

// The game's scenes over the local SDKs (or none), started in the start scene.
struct StartRun {
    explicit StartRun(Engine::Sdk::LocalFirebaseSettings firebase = {}, bool withSdks = true)
        : h(0.25, TestSupport::ScriptedAdNetwork(), std::move(firebase)) {
        // Shared instances from an earlier run would carry their Session values into this one.
        Common::InstanceBox::Clear();
        // Without SDKs no remote configuration is fetched, so a test can set Session's content
        // address itself and trigger the download directly.
        setup.sdks = withSdks ? h.sdks.get() : nullptr;
        Glowdash::App::RegisterScenes(*h.engine, setup);
        Common::InstanceBox::Clear();
        h.engine->LoadScene(Glowdash::App::StartSceneName);
        // Applying the load now puts the start scene's managers in place before the first step, so
        // tests can reach them through Current and change them in time.
        h.engine->Scenes().ApplyPending();
    }
    // The SDKs are destroyed first, while the engine and the shared instances still exist. Members
    // are destroyed only after this body, so leaving it to them would reverse that order.
    ~StartRun() {
        h.sdks.reset();
        Common::InstanceBox::Clear();
    }
    bool StepUntilScene(const std::string& scene) {
        return h.StepUntil([&] { return h.engine->ActiveSceneName() == scene; });
    }
    double RealTime() { return h.engine->GetTime().RealTime(); }

    ServicesHarness h;
    SceneSetup setup;
};

// Writes the values to a file and returns settings that read it as the remote source. The
// temporary stream closes at the end of its statement, so the text is complete on disk before
// anyone reads it. The folder must outlive the run.
Engine::Sdk::LocalFirebaseSettings RemoteFile(const TestSupport::TempFolder& dir, const std::string& json) {
    const auto file = dir / "remote.json";
    std::ofstream(file) << json;
    return {Engine::Sdk::DependencyStatus::Available, "file://" + file.string()};
}

TEST(StartUp, RemoteValuesAreCopiedKeyByKeyAndTheMenuOfTheVersionOpens) {
    struct Case {
        const char* name;
        std::string json;
        int64_t games;
        double seconds;
        std::string ui;
        int32_t loops;
        bool playback;
        std::string menu;
        bool exception;
    };
    // Session starts at 9 games, 5 loops, no menu playback: a key that is not copied keeps them.
    const Case cases[] = {
        {"a missing server value takes the registered default", R"({"content_url": ""})", 1, 2.0, "1", 5,
         false, "MenuScene", false},
        {"a bad value keeps only its own key",
         R"({"default_max_games_between_interstitial_ads": "many", "delay_in_seconds_between_interstitial_ads": 7.5,
             "ui_version": "3", "playback_in_menu": true})",
         9, 7.5, "3", 5, true, "MenuSceneUI3", true},
        {"values out of range", R"({"ui_version": "7", "additional_loops_number": 99999999999})", 1, 2.0, "1",
         std::numeric_limits<int32_t>::max(), false, "MenuScene", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder dir;
        StartRun run(RemoteFile(dir, c.json));
        // Set after StartRun, whose constructor clears the shared instances, and before the first
        // step. The values differ from the registered defaults, so a kept value can be told from a
        // copied one: "many" is no number and leaves 9 games, while an absent key gives 1.
        Session& s = Session::Instance();
        s.GamesBetweenInterstitialAds = 9;
        s.AdditionalLoopCount = 5;
        s.PlaybackInMenu = false;
        ASSERT_TRUE(run.StepUntilScene(c.menu));
        EXPECT_EQ(s.GamesBetweenInterstitialAds, c.games);
        EXPECT_DOUBLE_EQ(s.SecondsBetweenInterstitialAds, c.seconds);
        EXPECT_EQ(s.UIVersion, c.ui);
        // The out-of-range case sends 99999999999, which is limited to the largest int32_t,
        // 2147483647, instead of wrapping round. Interface version "7" in the same case falls back
        // to "1".
        EXPECT_EQ(s.AdditionalLoopCount, c.loops);
        EXPECT_EQ(s.PlaybackInMenu, c.playback);
        EXPECT_EQ(run.h.engine->Prefs().GetString(StartSceneController::LastLoadedSceneKey), "StartScene");
        const auto events = run.h.Events("firebase");
        // A value that cannot be converted is reported as a single exception event, and the keys
        // beside it are still copied.
        EXPECT_EQ(std::count(events.begin(), events.end(), "exception"), c.exception ? 1 : 0);
        // The attribution SDK was started once.
        const auto attribution = run.h.Events("appsflyer");
        EXPECT_EQ(std::count(attribution.begin(), attribution.end(), "app_launch"), 1);
    }
}

TEST(StartUp, MovesOnWithSessionDefaultsWhenNoFetchEnds) {
    Loopback server;
    struct Case {
        const char* name;
        std::function<void(StartRun&)> arrange;
        std::string source;
        double minRealTime, maxRealTime;
        const char* reason;
    };
    // The first two cases have a known reason not to wait and must end at least a second before
    // the limit. The stalled server gives no such sign, so only the limit can end that wait.
    const Case cases[] = {
        {"a failed dependency check",
         [](StartRun& r) {
             r.h.sdks->Firebase().SetDependencyStatus(Engine::Sdk::DependencyStatus::UnavailableMissing);
         },
         "", 0, StartSceneController::WaitLimitSeconds - 1,
         "the remote configuration's dependencies are missing"},
        {"remote configuration switched off",
         [](StartRun&) { Kelmora::Utils::FirebaseManager::Current()->enableFirebaseRemoteConfig = false; },
         "", 0, StartSceneController::WaitLimitSeconds - 1, "the remote configuration is switched off"},
        {"a stalled server", [](StartRun&) {}, server.Url("/stall"), StartSceneController::WaitLimitSeconds,
         StartSceneController::WaitLimitSeconds + 1, "no remote configuration within 10 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::LogCapture log(true);
        StartRun run({Engine::Sdk::DependencyStatus::Available, c.source});
        // Runs between loading the start scene and its first step: the manager it changes exists
        // by then, and the fetch has not yet been decided.
        c.arrange(run);
        ASSERT_TRUE(run.StepUntilScene("MenuScene"));
        EXPECT_GE(run.RealTime(), c.minRealTime);
        // A wait for the limit also lasts that long on the wall clock, while frames run ahead.
        if (c.maxRealTime < StartSceneController::WaitLimitSeconds) {
            EXPECT_LE(run.RealTime(), c.maxRealTime);
        }
        EXPECT_TRUE(log.Contains(LogLevel::Info, c.reason));
        // 30 is Session's own starting value. The registered remote default would be 2, so this
        // shows that nothing was copied.
        EXPECT_DOUBLE_EQ(Session::Instance().SecondsBetweenInterstitialAds, 30.0);
    }
}

TEST(StartUp, WithoutBuildSettingsNoServiceStartsAndTheMenuStillOpens) {
    Engine::LogCapture log(true);
    TestSupport::TempFolder dir;
    StartRun run(RemoteFile(dir, R"({"content_url": ""})"));
    // Takes the build settings away before the first step, so the services are never started
    // although remote values are available.
    Lumenrun::GameInitialManager::Current()->SetSettingJson(std::nullopt);
    ASSERT_TRUE(run.StepUntilScene("MenuScene"));
    EXPECT_TRUE(Lumenrun::GameInitialManager::Current()->ErrorConfig());
    EXPECT_FALSE(Lumenrun::GameInitialManager::Current()->ServicesStarted());
    EXPECT_FALSE(Kelmora::Utils::AppsFlyerService::Current()->Started());
    EXPECT_TRUE(run.h.Events("appsflyer").empty());
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "Kel Cannot Initial any Service"));
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "Ads - Initializing"));
}

TEST(StartUp, TheStartSceneSchedulesTheRemindersAndLeavesTheCrossPromotionIdle) {
    TestSupport::TempFolder dir;
    StartRun run(RemoteFile(dir, R"({"content_url": ""})"));
    ASSERT_TRUE(run.StepUntilScene("MenuScene"));
    // The reminders are read back from the data folder, which shows that they were stored and not
    // merely requested.
    const auto pending = Engine::Sdk::DesktopNotifications::ReadPending(run.h.engine.DataFolder());
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].notification.title, "Your songs miss you");
    EXPECT_EQ(pending[1].notification.title, "New high score waiting");
    EXPECT_EQ(run.h.sdks->Notifications().Channels().at(0).id, "com.quenlo.glowdash.channel");
    // The helper lives on in the menu, and nothing has asked it to activate the plugin.
    ASSERT_NE(Kelmora::CrossPromotion::InHouseCrossPromotionHelper::Current(), nullptr);
    EXPECT_TRUE(run.h.sdks->HouseAdsPlugin().Calls().empty());
}

TEST(StartUp, TheCatalogueIsDownloadedCheckedAndKept) {
    Loopback server;
    // The two catalogues differ in length, so comparing the file's text shows whether it was
    // replaced or left alone.
    const std::string good = Catalogue(7), old = Catalogue(2);
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> stored;  // the file before the start
        std::string storedUrl;              // the address recorded for it
        std::optional<std::string> expected;
        int hits;
    };
    // A stored file is fetched again if its recorded address differs from the current one or if it
    // does not parse. With no recorded address it counts as current, hence no request in the
    // second case. A new answer has to be a catalogue before it replaces anything, and an address
    // with another scheme is turned down without a request.
    const Case cases[] = {
        {"no address", "", std::nullopt, "", std::nullopt, 0},
        {"a stored file stays", server.Url("/good"), old, "", old, 0},
        {"a fresh download", server.Url("/good"), std::nullopt, "", good, 1},
        {"an error page is never kept", server.Url("/html"), std::nullopt, "", std::nullopt, 1},
        {"a changed address is fetched again", server.Url("/good"), old, "http://127.0.0.1:1/old.csv", good,
         1},
        {"a stored file that does not parse is fetched again", server.Url("/good"), "<html>oops</html>",
         server.Url("/good"), good, 1},
        {"an error page leaves the stored file", server.Url("/html"), old, "http://127.0.0.1:1/old.csv", old,
         1},
        {"a stalled server", server.Url("/stall"), std::nullopt, "", std::nullopt, 1},
        {"only http(s)", "file:///etc/hostname", std::nullopt, "", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One server serves the whole table, so the count starts again for each case.
        server.hits = 0;
        StartRun run({}, false);
        // The address, the stored file and its recorded address must all be in place before the
        // signal below, which starts the routine that compares them.
        Session::Instance().ContentUrl = c.url;
        const auto file = run.h.engine->DataFolder() / "fetched_content.csv";
        if (c.stored) std::ofstream(file) << *c.stored;
        if (!c.storedUrl.empty())
            run.h.engine->Prefs().SetString(StartSceneController::FetchedUrlKey, c.storedUrl);
        // A second signal does not start a second routine.
        run.h.engine->Signals().Send(Lumenrun::SignalOnContentUrlFetched{});
        run.h.engine->Signals().Send(Lumenrun::SignalOnContentUrlFetched{});
        ASSERT_TRUE(run.StepUntilScene("MenuScene"));
        // Two signals were sent, so a count of 1 also proves that the second one did not cause
        // another request.
        EXPECT_EQ(server.hits.load(), c.hits);
        if (c.expected) {
            EXPECT_EQ(Engine::FileSystem::ReadText(file), *c.expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // An empty expectation never equals the catalogue, so this runs only where a download was
        // accepted or renewed. The address has to be recorded then, or the next start could not
        // tell that it changed.
        if (c.expected == good) {
            EXPECT_EQ(run.h.engine->Prefs().GetString(StartSceneController::FetchedUrlKey), c.url);
        }
    }
}

TEST(StartUp, TheDownloadGivesUpAfterItsLimit) {
    Loopback server;
    StartRun run({}, false);
    Session::Instance().ContentUrl = server.Url("/stall");
    ASSERT_TRUE(run.StepUntilScene("MenuScene"));
    EXPECT_GE(run.RealTime(), StartSceneController::DownloadLimitSeconds);
}

TEST(StartUp, AnUnplayableSongReturnsToTheMenuWithAToastAndEscQuitsThere) {
    StartRun run({}, false);
    // A player who has played before: the menu stays on its list.
    auto save = std::make_shared<Lumenrun::DataSave>();
    save->LastPlayedSongId = "first_light";
    // Saved before the first step, so the menu finds a last played song and does not open the
    // first song by itself.
    Lumenrun::DataSaver::Install(run.h.engine->DataFolder()).Save("/game_data_v3", save);
    ASSERT_TRUE(run.StepUntilScene("MenuScene"));
    Session::Instance().SelectedSongId = "no_such_song";
    run.h.engine->LoadScene("GameScene");
    // One step carries out the scene change. The play scene is really entered and only then
    // returns to the menu, because it cannot find the song.
    run.h.engine->Step();
    ASSERT_EQ(run.h.engine->ActiveSceneName(), "GameScene");
    ASSERT_TRUE(run.StepUntilScene("MenuScene"));
    run.h.engine->Step();
    const Engine::GameObject* toast = run.h.engine->Find("MenuScreen/Toast/Message");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->GetComponent<Engine::UI::Text>()->text,
              "This song cannot be played: song not playable: Not found song with id: no_such_song");
    // Checked before the key is sent, to show that Escape causes the quit and not the failed song.
    EXPECT_FALSE(run.h.engine->QuitRequested());
    run.h.engine->Signals().Send(Engine::KeyPressedSignal{Engine::Key::Escape});
    EXPECT_TRUE(run.h.engine->QuitRequested());
}

TEST(StarterScene, ChoosesTheLanguage) {
    struct Case {
        std::string system;
        bool forceEnglish;
        std::string expected;
    };
    // Forcing English overrides the system language, and without it the system language is used
    // unchanged.
    for (const Case& c : {Case{"Russian", false, "Russian"}, Case{"Russian", true, "English"},
                          Case{"English", false, "English"}, Case{"English", true, "English"}}) {
        EXPECT_EQ(Lumenrun::StarterScene::ChooseLanguage(c.system, c.forceEnglish), c.expected)
            << c.system << " " << c.forceEnglish;
    }
}

TEST(SdkEvent, AThrowingHandlerDoesNotStopTheLaterOnes) {
    Engine::LogCapture log(true);
    Engine::Sdk::SdkEvent<int> event;
    std::vector<int> heard;
    event.Subscribe([&](int v) { heard.push_back(v); });
    event.Subscribe([](int) { throw std::runtime_error("broken handler"); });
    event.Subscribe([&](int v) { heard.push_back(v * 10); });
    event.Raise(4);
    // The first handler adds 4 and the third adds 4 * 10 = 40, so the one that throws between them
    // neither stops the round nor lets its exception out of Raise.
    EXPECT_EQ(heard, (std::vector<int>{4, 40}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SdkEvent handler failed: broken handler"));
}

}  // namespace
