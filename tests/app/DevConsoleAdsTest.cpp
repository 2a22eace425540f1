// The console's ad commands over the live mediator: the local ad network behind the ad helper and
// its adapter, driven by typed commands as a developer would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/DevConsole.hpp"
#include "core/GameSettings.hpp"
#include "core/Session.hpp"
#include "platform/input/EventSystem.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/AdHelper.hpp"
#include "services/AnalyticService.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

namespace {

using Engine::InputEvent;
using Engine::Key;

// The components and the console are built on the harness engine, so h has to be the first member,
// and the event system over that engine is the last. Each test makes a fresh instance, then only
// types commands and lets time pass.
struct ConsoleOverAds {
    static constexpr double kFrame = 0.25;
    TestSupport::ServicesHarness h{kFrame};
    Engine::GameObject& object = h.engine->CreateGameObject("Services");
    Lumenrun::GameInitialManager& settings = object.AddComponent<Lumenrun::GameInitialManager>();
    Kelmora::Utils::AnalyticService& analytics = object.AddComponent<Kelmora::Utils::AnalyticService>(
        h.sdks->EngineAnalytics(), h.sdks->Attribution());
    Kelmora::Utils::AdHelper& ads = object.AddComponent<Kelmora::Utils::AdHelper>(h.sdks->AdNetwork());
    Glowdash::App::DevConsole& console = Glowdash::App::CreateDevConsole(*h.engine, true);
    std::unique_ptr<Engine::EventSystem> events = std::make_unique<Engine::EventSystem>(*h.engine);

    ConsoleOverAds() {
        Lumenrun::DataSaver::Install(h.engine.DataFolder());
        analytics.isShowDebugLog = false;
        // The key goes from this JSON through InitSettingDataFromJson into InitSettingData, which
        // Initialize reads below.
        settings.SetSettingJson(R"({"ironsrc_android_key": "local-key"})");
        settings.InitSettingDataFromJson();
        h.engine.Step();
        ads.Initialize(settings.InitSettingData()->ironsrc_android_key, &h.sdks->Tracker());
        Lumenrun::Session::Instance().LastTimeInterstitialShown = 0.0;
        Lumenrun::Session::Instance().SecondsBetweenInterstitialAds = 0.0;
        Seconds(3);  // both ad kinds loaded
        events->Inject(InputEvent::Key(Key::F1, true));
        events->Inject(InputEvent::Key(Key::F1, false));
        Seconds(kFrame);
    }
    ~ConsoleOverAds() { events.reset(); }

    // Time passes in whole frames: 3 s at 0.25 s a frame is 12 rounds, and anything under half a
    // frame rounds to none. Dispatch comes before Step, so injected input is delivered before the
    // frame that should react to it.
    void Seconds(double s) {
        for (long i = 0; i < std::lround(s / kFrame); ++i) {
            events->Dispatch();
            h.engine.Step();
        }
    }
    // The text has to be queued before Return, or the console would submit an empty line. All
    // three events go out in the one frame run here, so the answer to a command can be read as
    // soon as this returns.
    void Command(const std::string& line) {
        events->Inject(InputEvent::Text(line));
        events->Inject(InputEvent::Key(Key::Return, true));
        events->Inject(InputEvent::Key(Key::Return, false));
        Seconds(kFrame);
    }
    // Loads the save through the installed saver on each call, so a test compares two readings of
    // the saved state and not a value held by the ad code.
    static int SavedOrbs() {
        return Lumenrun::DataSaver::Instance()
            .Load<Lumenrun::DataSave>(Lumenrun::GameSettings{}.PathSaves)
            ->Orbs;
    }
    std::string Last() const { return console.Output().empty() ? "" : console.Output().back(); }
};

TEST(DevConsoleAds, ARewardedTestAdIsShownToTheEndAndCreditsNothing) {
    ConsoleOverAds c;
    const int orbs = c.SavedOrbs();
    c.Command("ads rewarded");
    EXPECT_EQ(c.Last(), "ads: rewarded video requested");
    EXPECT_TRUE(c.h.sdks->AdNetwork().Showing());
    c.Seconds(17);  // the stand-in video runs 15 s, then closes
    EXPECT_FALSE(c.h.sdks->AdNetwork().Showing());
    EXPECT_EQ(c.Last(), "rewarded video: watched (test ad, no reward)");
    EXPECT_EQ(c.SavedOrbs(), orbs);
}

TEST(DevConsoleAds, AnInterstitialIsShownAndAnsweredOnce) {
    ConsoleOverAds c;
    c.Command("ads interstitial");
    EXPECT_TRUE(c.h.sdks->AdNetwork().Showing());
    c.Seconds(20);
    const auto& out = c.console.Output();
    // The whole output is counted, not just its last line, so a second answer arriving during the
    // 20 s (80 frames) would fail the test.
    EXPECT_EQ(std::count(out.begin(), out.end(), "interstitial: shown"), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), "interstitial: not shown"), 0);
}

}  // namespace
