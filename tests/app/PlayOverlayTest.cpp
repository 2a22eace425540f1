// The player's overlay of the play scene, headless: the tone song, the player's pointer injected
// through the event system, the hero held at one x.
#include "app/PlayOverlay.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/PlayScene.hpp"
#include "core/DataGameSession.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"
#include "support/ToneSong.hpp"

namespace {

using Glowdash::App::PlayOverlay;

// Prepares the context, session and event system but leaves the scene to LoadAndWait, since one
// test loads it several times in the same context. The tests then send pointer and key events,
// step frames at a fixed 1/60 second and compare the overlay's public texts and panels with the
// controller's run record. Overlay() and Controller() look their object up on each call, because
// every load replaces the scene.
class PlayOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::WriteToneSongAssets(assets.Path());
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        options.fixedFrameSeconds = 1.0 / 60.0;
        options.seed = 7;
        context = std::make_unique<Engine::Context>(options);
        Lumenrun::Session& s = Lumenrun::Session::Instance();
        s.AdditionalLoopCount = 0;
        s.SelectedSongId = "tone";
        Lumenrun::DataSaver::Install(data.Path());
        events = std::make_unique<Engine::EventSystem>(*context);
        Glowdash::App::RegisterPlayScene(*context);
    }
    void TearDown() override {
        // The event system was built on the context and has to go before it.
        events.reset();
        context.reset();
    }

    // Applies the scene without a frame, so the loading text is seen before the song can be
    // reported as loaded. A second call replaces the scene; references taken from the earlier one
    // must not be used after it.
    void LoadAndWait() {
        context->LoadScene(Glowdash::App::PlaySceneName());
        context->Scenes().ApplyPending();
        EXPECT_TRUE(Overlay().TextLoading->gameObject().ActiveInHierarchy());
        WaitLoaded();
        EXPECT_FALSE(Overlay().TextLoading->gameObject().ActiveInHierarchy());
    }
    // The song loads on a worker thread: frames wait for it (a hang, not a timing check).
    void WaitLoaded() {
        auto* input = context->Find("InputCanvas/InputSurface")->GetComponent<Lumenrun::InputController>();
        // Wall-clock time, because the worker thread does not follow the simulated frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!input->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
            context->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(input->IsLoaded());
    }
    PlayOverlay& Overlay() { return *context->Find("OverlayCanvas")->GetComponent<PlayOverlay>(); }
    Lumenrun::GameController& Controller() {
        return *context->Find("GameController")->GetComponent<Lumenrun::GameController>();
    }
    // The hint panel: the input line's parent (found through the controller: Find skips hidden objects).
    bool HintShown() {
        auto* input = context->Find("InputCanvas/InputSurface")->GetComponent<Lumenrun::InputController>();
        return input->InputLine->transform().Parent()->gameObject().ActiveInHierarchy();
    }
    // Goes through the overlay's own pointer, because Find would not return the panel while it is
    // hidden.
    bool ResultShown() { return Overlay().ResultPanel->ActiveInHierarchy(); }
    void Dispatch(const Engine::InputEvent& e) {
        events->Inject(e);
        events->Dispatch();
    }
    // Queues press and release together and delivers them in one Dispatch, so the whole click
    // falls between two frames.
    void Click(Engine::Vector2 at) {
        events->Inject(Engine::InputEvent::Down(at));
        events->Inject(Engine::InputEvent::Up(at));
        events->Dispatch();
    }
    void PressSpace() {
        Dispatch(Engine::InputEvent::Key(Engine::Key::Space, true));
        Dispatch(Engine::InputEvent::Key(Engine::Key::Space, false));
    }
    void StepToResult() {
        // The limit of 20000 frames is about 333 seconds of game time; it ends the loop if the
        // panel never comes.
        for (int frame = 0; frame < 20000 && !ResultShown(); ++frame) context->Step();
        ASSERT_TRUE(ResultShown());
    }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    std::unique_ptr<Engine::Context> context;
    std::unique_ptr<Engine::EventSystem> events;
};

const Engine::Vector2 kCentre{640, 360};

// No touch starts the run, so the record holds what the test writes into it. The signal carries
// just the flag for a changed multiplier; the overlay reads the numbers from the record when the
// signal arrives.
TEST_F(PlayOverlayTest, ScoreAndMultiplierFollowTheRunRecord) {
    LoadAndWait();
    PlayOverlay& overlay = Overlay();
    EXPECT_EQ(overlay.TextScore->GetText(), "");
    EXPECT_EQ(overlay.TextMultiplier->GetText(), "");
    Lumenrun::DataGameSession& run = *Controller().GameSession();
    struct Case {
        int64_t score;
        int32_t multiplier;
        bool changed;
        const char* scoreText;
        const char* multiplierText;
    };
    // The rows build on each other: at 160 the record says 4, but the flag is false, so the label
    // keeps the x3 from the row with 130. Their order must stay.
    const Case cases[] = {
        {10, 1, false, "10", ""},
        {130, 3, true, "130", "x3"},
        {160, 4, false, "160", "x3"},  // a multiplier that did not change is not read again
        {170, 1, true, "170", ""},     // x1 is never shown
        {1234567, 12, true, "1234567", "x12"},
    };
    for (const Case& c : cases) {
        run.Score = c.score;
        run.Multiplier = c.multiplier;
        context->Signals().Send(Lumenrun::SignalAddScore{c.changed});
        EXPECT_EQ(overlay.TextScore->GetText(), c.scoreText) << c.score;
        EXPECT_EQ(overlay.TextMultiplier->GetText(), c.multiplierText) << c.score;
    }
}

// Held far right of the lane, the hero misses the first tile; in god mode it misses every tile
// and still reaches the end. Either way the panel shows the run; once it has been up a moment a
// click or Space plays the same song again; Esc quits.
TEST_F(PlayOverlayTest, ResultShowsTheRunAndPlaysTheSongAgain) {
    struct Case {
        bool godMode;
        bool replayByKey;
        int32_t stars;
    };
    // Both passes share one context, and the second loads the scene again over the replay left by
    // the first.
    for (const Case c : {Case{false, false, 0}, Case{true, true, 3}}) {
        SCOPED_TRACE(c.godMode ? "god mode" : "fall");
        Engine::LogCapture log(true);
        LoadAndWait();
        EXPECT_TRUE(HintShown());
        EXPECT_FALSE(ResultShown());
        // Set after the load, because each scene has its own controller, and before the touch that
        // starts the run.
        Controller().IsGodMode = c.godMode;

        const Engine::Vector2 right{kCentre.x + 620, kCentre.y};
        // The press starts the run and the move to x = 640 + 620 = 1260 holds the hero off the
        // lane; with no release it stays there until the result.
        Dispatch(Engine::InputEvent::Down(kCentre));
        Dispatch(Engine::InputEvent::Move(right));
        EXPECT_FALSE(HintShown());
        StepToResult();
        Dispatch(Engine::InputEvent::Up(right));  // the finger leaves after the fall

        // These two references belong to the scene that is about to be replaced, so the checks
        // after the replay fetch the overlay and the controller anew.
        PlayOverlay& overlay = Overlay();
        const Lumenrun::DataGameSession& run = *Controller().GameSession();
        // Compares two truth values: the run has to end as finish_level in god mode and as
        // anything else in the fall.
        EXPECT_EQ(Controller().DeathChallenge() == "finish_level", c.godMode)
            << Controller().DeathChallenge();
        EXPECT_EQ(overlay.LitStars(), c.stars);
        // A lit star is one with full alpha. With 3 stars the indexes 0 to 2 have to be lit, with
        // 0 none.
        for (int i = 0; i < PlayOverlay::StarCount; ++i)
            EXPECT_EQ(overlay.Stars[i]->color.a == 1.0f, i < c.stars) << "star " << i;
        EXPECT_GT(run.Score, 0);
        EXPECT_EQ(overlay.TextResultScore->GetText(), std::to_string(run.Score));
        EXPECT_EQ(overlay.TextTitle->GetText(), "Tester");
        EXPECT_EQ(overlay.TextArtist->GetText(), "Tone");
        EXPECT_EQ(overlay.TextOrbs->GetText(), "ORBS +" + std::to_string(run.CollectedOrbsCount));
        EXPECT_FALSE(overlay.TextScore->gameObject().ActiveInHierarchy());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Result: score " + std::to_string(run.Score) +
                                                             ", stars " + std::to_string(c.stars)));

        // Too early: the panel stays.
        Click(kCentre);
        // Both ways to replay are tried, and the Step after them would carry out a scene change if
        // either had been accepted.
        PressSpace();
        context->Step();
        ASSERT_TRUE(ResultShown());
        // CanReplay has to turn true within 120 frames, which is two seconds.
        for (int i = 0; i < 120 && !overlay.CanReplay(); ++i) context->Step();
        ASSERT_TRUE(overlay.CanReplay());

        // The first load may have logged the same song line, so the log is emptied before the
        // replay.
        log.Clear();
        if (c.replayByKey)
            PressSpace();
        else
            Click(kCentre);
        // This frame brings in the new scene: the panel is gone, the hint is back and the score
        // comes from a fresh record.
        context->Step();
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Current SongId: tone"));
        EXPECT_FALSE(ResultShown());
        EXPECT_TRUE(HintShown());
        EXPECT_EQ(Controller().GameSession()->Score, 0);
        // Lets the replayed song finish loading before the next pass or the end of the test takes
        // the scene away.
        WaitLoaded();
        EXPECT_FALSE(context->QuitRequested());
    }
    // Esc goes back to the menu.
    context->Scenes().Register("MenuScene", [](Engine::Context& ctx) { ctx.CreateGameObject("Menu"); });
    Dispatch(Engine::InputEvent::Key(Engine::Key::Escape, true));
    EXPECT_EQ(context->Scenes().PendingScene(), std::optional<std::string>("MenuScene"));
    EXPECT_FALSE(context->QuitRequested());
}

}  // namespace
