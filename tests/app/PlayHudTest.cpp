// The play scene's HUD in the assembled scene, headless: the tone song, the player's pointer and
// keys injected through an event system.
#include "app/PlayHud.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/PlayScene.hpp"
#include "core/DataGameSession.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Clipboard.hpp"
#include "platform/ui/Graphic.hpp"
#include "presentation/UIController.hpp"
#include "presentation/UIPause.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"
#include "support/ToneSong.hpp"

namespace {

using Engine::GameObject;

// Builds the play scene around a generated song and drives it by hand: Start sets up the folders,
// the context, the session and the scene, WaitLoaded steps frames until the song is in, and the
// tests then inject pointer and key events and step on. Objects are looked up again at each use,
// because a restart replaces the scene. Nothing moves between calls to Step, so the state can be
// checked at an exact frame.
class PlayHudTest : public ::testing::Test {
protected:
    // The order matters: the assets exist before the context that is given their folder, and the
    // session names the song before the scene loads. Session is a single instance shared by the
    // tests in a process, so each field is set here every time; the default "1" also undoes a "3"
    // left by another test. The song is still loading on return.
    void Start(const std::string& uiVersion = "1") {
        TestSupport::WriteToneSongAssets(assets.Path());
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        // With this fixed step 60 frames are one second of game time, so the frame counts in the
        // tests are durations.
        options.fixedFrameSeconds = 1.0 / 60.0;
        options.seed = 7;
        context = std::make_unique<Engine::Context>(options);
        Lumenrun::Session& s = Lumenrun::Session::Instance();
        s.AdditionalLoopCount = 0;
        s.SelectedSongId = "tone";
        s.UIVersion = uiVersion;
        Lumenrun::DataSaver::Install(data.Path());
        events = std::make_unique<Engine::EventSystem>(*context);
        Glowdash::App::RegisterPlayScene(*context);
        // A menu with one empty object is enough as a target for leaving the play scene.
        context->Scenes().Register("MenuScene", [](Engine::Context& ctx) { ctx.CreateGameObject("Menu"); });
        context->LoadScene(Glowdash::App::PlaySceneName());
        // LoadScene leaves the scene pending. Applying it here makes its objects available without
        // a Step, so a test can still see the loading cover.
        context->Scenes().ApplyPending();
    }
    // The event system was built on the context, so it goes first.
    void TearDown() override {
        events.reset();
        context.reset();
    }
    // The song loads on a worker thread: frames wait for it (a hang, not a timing check).
    void WaitLoaded() {
        // The limit is in wall-clock time because the worker does not follow the simulated frames,
        // and the short sleep in the loop leaves it time to run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Input().IsLoaded() && std::chrono::steady_clock::now() < deadline) {
            context->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(Input().IsLoaded());
    }
    Lumenrun::InputController& Input() {
        return *context->Find("InputCanvas/InputSurface")->GetComponent<Lumenrun::InputController>();
    }
    Lumenrun::GameController& Controller() {
        return *context->Find("GameController")->GetComponent<Lumenrun::GameController>();
    }
    GameObject& Hud() { return *context->Find(Glowdash::App::HudCanvasName); }
    // A child of the HUD by path, shown or hidden.
    GameObject* Part(const std::string& path) {
        // Walks the children name by name, because the context's Find skips hidden objects. For
        // "SecondChance/TextTimer" the first part ends at 12, the next begins at 13 and ends at
        // the length 22, and begin = 23 stops the loop. A name that is not there gives null; among
        // children of the same name the last one wins.
        GameObject* at = &Hud();
        std::size_t begin = 0;
        while (at != nullptr && begin <= path.size()) {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            const std::string name = path.substr(begin, end - begin);
            GameObject* next = nullptr;
            for (Engine::Transform* child : at->transform().Children())
                if (child->gameObject().Name() == name) next = &child->gameObject();
            at = next;
            begin = end + 1;
        }
        return at;
    }
    // False for a hidden part and also for a path that does not exist, so a renamed object is
    // noticed by the checks that expect true.
    bool Shown(const std::string& path) {
        GameObject* part = Part(path);
        return part != nullptr && part->ActiveInHierarchy();
    }
    // Reads hidden texts too, but the path must exist and carry a Text.
    std::string TextOf(const std::string& path) {
        return Part(path)->GetComponent<Engine::UI::Text>()->GetText();
    }
    // Delivers the event at once, without a frame, so its direct effects can be checked right
    // after; whatever the scene does per frame still needs a Step.
    void Dispatch(const Engine::InputEvent& e) {
        events->Inject(e);
        events->Dispatch();
    }
    // Clicks the middle of the button's rectangle on the screen through the event system instead
    // of calling the button, so hit testing is part of the check.
    void Press(const std::string& path) {
        GameObject* button = Part(path);
        ASSERT_TRUE(button != nullptr && button->ActiveInHierarchy()) << path;
        const Engine::Vector2 at = button->GetComponent<Engine::UI::RectTransform>()->ScreenRect().Center();
        Dispatch(Engine::InputEvent::Down(at));
        Dispatch(Engine::InputEvent::Up(at));
    }
    void Key(Engine::Key key) {
        Dispatch(Engine::InputEvent::Key(key, true));
        Dispatch(Engine::InputEvent::Key(key, false));
    }
    // Tests the condition before each frame, so one that already holds costs no Step. The default
    // limit of 20000 frames is about 333 seconds of game time.
    void StepUntil(const std::function<bool()>& done, int frames = 20000) {
        for (int i = 0; i < frames && !done(); ++i) context->Step();
        ASSERT_TRUE(done());
    }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    std::unique_ptr<Engine::Context> context;
    std::unique_ptr<Engine::EventSystem> events;
};

const Engine::Vector2 kCentre{640, 360};

// Loading cover, second chance, cancel, finish screen, share and restart, as a player meets them.
TEST_F(PlayHudTest, AFallOffersASecondChanceThenTheFinishScreen) {
    Engine::LogCapture log(true);
    Start();
    EXPECT_TRUE(Shown("LoadingScreen"));
    WaitLoaded();
    EXPECT_FALSE(Shown("LoadingScreen"));
    EXPECT_FALSE(Shown("FinishPanel"));
    EXPECT_FALSE(Shown("FadeScreen"));
    // Press and drag far right: the hero misses a tile.
    Dispatch(Engine::InputEvent::Down(kCentre));
    Dispatch(Engine::InputEvent::Move({kCentre.x + 620, kCentre.y}));
    StepUntil([&] { return Shown("SecondChance"); });
    // The finger stays down until the offer is up, so the hero is held off the lane for the whole
    // way to the fall.
    Dispatch(Engine::InputEvent::Up({kCentre.x + 620, kCentre.y}));
    EXPECT_FALSE(Shown("ScorePanel"));
    EXPECT_FALSE(Shown("OrbsPanel"));
    EXPECT_TRUE(Shown("FadeScreen"));
    EXPECT_EQ(TextOf("SecondChance/TextTimer"), "30");
    EXPECT_FALSE(Shown("SecondChance/ButtonCancel"));
    // Continue without a video: the toast, and the offer stays.
    Press("SecondChance/ButtonContinue");
    context->Step();
    EXPECT_TRUE(Shown("SecondChance"));
    EXPECT_EQ(TextOf("Toast/Message"), "Sorry, video isn't uploaded");
    // The limit is 16 * 60 = 960 frames: the cancel button has to appear within 16 seconds, while
    // the timer that began at 30 is still running.
    StepUntil([&] { return Shown("SecondChance/ButtonCancel"); }, 16 * 60);
    Press("SecondChance/ButtonCancel");
    StepUntil([&] { return Shown("FinishPanel"); }, 600);
    EXPECT_FALSE(Shown("SecondChance"));
    EXPECT_TRUE(Shown("FadeScreen"));

    // The expected texts are built from the run's own record, since the test does not fix the
    // score or the orbs. The reference is not used after the restart, which brings a new scene.
    const Lumenrun::DataGameSession& run = *Controller().GameSession();
    EXPECT_EQ(TextOf("FinishPanel/TextScore"), std::to_string(run.Score));
    EXPECT_EQ(TextOf("FinishPanel/TextOrbs"), "+" + std::to_string(run.CollectedOrbsCount));
    EXPECT_EQ(Shown("FinishPanel/PanelDoubleOrbs"), run.CollectedOrbsCount > 0);
    EXPECT_EQ(TextOf("FinishPanel/TrackName"), "Tester");
    EXPECT_EQ(TextOf("FinishPanel/Artist"), "Tone");
    // The score panel is hidden by now; its text has to be emptied as well.
    EXPECT_EQ(TextOf("ScorePanel/Score"), "");
    EXPECT_FALSE(Shown("FinishPanel/ButtonNext"));  // a song never passed has no next song

    Press("FinishPanel/ButtonShare");
    const auto* clipboard = context->Services().Find<Engine::ClipboardText>();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->text, "I scored " + std::to_string(run.Score) + " on Tone - Tester!");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Finish Sharing"));

    // Cleared so that the song line checked below can come from the reload alone.
    log.Clear();
    // No Step lies between the two presses, so the old scene and its button are still there for
    // the second one.
    Press("FinishPanel/ButtonRestart");
    Press("FinishPanel/ButtonRestart");  // one reload
    context->Step();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Current SongId: tone"));
    EXPECT_TRUE(Shown("LoadingScreen"));
    EXPECT_FALSE(Shown("FinishPanel"));
}

// Esc (or the window losing focus) pauses: music and game time stop and touches steer nothing;
// resume counts in 3-2-1 on real time; the hero and the music go on together.
TEST_F(PlayHudTest, PauseHoldsTheRunAndResumesInTimeAfterACountIn) {
    Start();
    WaitLoaded();
    // The hero is not steered in this test; god mode keeps a missed tile from ending the run.
    Controller().IsGodMode = true;
    EXPECT_FALSE(Shown("ButtonPause"));
    Dispatch(Engine::InputEvent::Down(kCentre));
    Dispatch(Engine::InputEvent::Up(kCentre));
    StepUntil([&] { return Controller().CanPause(); }, 600);
    // 90 frames let the run go on for 1.5 seconds, so there is real movement for the pause to
    // stop.
    for (int i = 0; i < 90; ++i) context->Step();
    EXPECT_TRUE(Shown("ButtonPause"));

    // Both lambdas ask the controller again on each call, so they give the current value.
    const auto heroZ = [&] { return Controller().HeroTransform()->Position().z; };
    const auto position = [&] { return Controller().GameSession()->CurrentPlaybackPosition; };

    const float zBefore = heroZ();
    const float positionBefore = position();
    Key(Engine::Key::Escape);
    EXPECT_TRUE(Controller().IsPaused());
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_EQ(context->GetTime().TimeScale(), 0.0);
    const float zPaused = heroZ();
    const float xPaused = Controller().HeroTransform()->Position().x;
    // A full drag during the pause: the hero's x must stay as it was, also after the 120 frames
    // that follow.
    Dispatch(Engine::InputEvent::Down(kCentre));
    Dispatch(Engine::InputEvent::Move({kCentre.x + 300, kCentre.y}));
    Dispatch(Engine::InputEvent::Up({kCentre.x + 300, kCentre.y}));
    for (int i = 0; i < 120; ++i) context->Step();
    EXPECT_FLOAT_EQ(heroZ(), zPaused);
    EXPECT_FLOAT_EQ(Controller().HeroTransform()->Position().x, xPaused);
    EXPECT_NEAR(position(), positionBefore, 0.5f);

    Press("PausePanel/Buttons/ButtonResume");
    EXPECT_EQ(TextOf("PausePanel/CountIn"), "3");
    EXPECT_FALSE(Shown("PausePanel/Buttons"));
    // 61 frames are just over one second, so rounding in the sum of 1/60 steps cannot leave the
    // count at 3. With the 120 below it makes 181 frames, just past the three seconds of the
    // count-in. The count moves although the time scale is 0.
    for (int i = 0; i < 61; ++i) context->Step();
    EXPECT_EQ(TextOf("PausePanel/CountIn"), "2");
    EXPECT_TRUE(Controller().IsPaused());
    for (int i = 0; i < 120; ++i) context->Step();
    EXPECT_FALSE(Controller().IsPaused());
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_EQ(context->GetTime().TimeScale(), 1.0);
    // Half a second later the music has moved on by about half a second of lane, and the hero with it.
    const float positionResumed = position();
    const float zResumed = heroZ();
    for (int i = 0; i < 30; ++i) context->Step();
    const float musicMoved = position() - positionResumed;
    const float heroMoved = heroZ() - zResumed;
    EXPECT_GT(musicMoved, 0.0f);
    // The hero may differ from the music by 35 percent plus half a unit: if the music moved 4, the
    // limit is 1.9 and the hero has to move between 2.1 and 5.9.
    EXPECT_NEAR(heroMoved, musicMoved, 0.35f * std::abs(musicMoved) + 0.5f);
    EXPECT_GE(zResumed, zBefore);

    // The window losing focus pauses too; leaving the scene while paused gives the time back.
    context->SetApplicationPaused(true);
    EXPECT_TRUE(Controller().IsPaused());
    // The menu is chosen with the time scale still at 0; had it stayed there, the next scene would
    // begin with its time stopped.
    Press("PausePanel/Buttons/ButtonPauseMenu");
    context->Step();
    EXPECT_EQ(context->GetTime().TimeScale(), 1.0);
    EXPECT_EQ(context->ActiveSceneName(), "MenuScene");
}

// Before the first touch there is nothing to pause: Esc goes back to the menu.
TEST_F(PlayHudTest, EscBeforeTheRunGoesToTheMenu) {
    Start();
    WaitLoaded();
    Key(Engine::Key::Escape);
    EXPECT_FALSE(Controller().IsPaused());
    // No Step has run since the key, so the menu is still the pending scene and not yet the active
    // one.
    EXPECT_EQ(context->Scenes().PendingScene(), std::optional<std::string>("MenuScene"));
}

// Only buttons take pointer events: the steering drag passes every other HUD image.
TEST_F(PlayHudTest, OnlyButtonsTakePointerEvents) {
    Start();
    // A std::function, because the lambda has to call itself. It follows the transforms, so panels
    // that are hidden at the start are checked too.
    std::function<void(GameObject&)> walk = [&](GameObject& object) {
        for (const auto* graphic : object.GetComponents<Engine::UI::Graphic>()) {
            if (graphic->RaycastTarget) {
                // The Button must sit on the same object as the graphic: a label below a button
                // that took pointer events itself would fail here.
                EXPECT_NE(object.GetComponent<Engine::UI::Button>(), nullptr) << object.Name();
            }
        }
        for (Engine::Transform* child : object.transform().Children()) walk(child->gameObject());
    };
    walk(Hud());
}

// The HUD takes visibility and label from the controller's fields during a frame, hence a Step
// after each change. The press is checked both ways: the flag flips, and the label shows the
// controller's new text.
TEST_F(PlayHudTest, GodModeButtonFollowsTheController) {
    Start();
    WaitLoaded();
    context->Step();
    EXPECT_FALSE(Shown("ButtonGodMode"));
    Controller().ButtonGodModeVisible = true;
    Controller().ButtonTextGodMode = "GM\nON";
    context->Step();
    ASSERT_TRUE(Shown("ButtonGodMode"));
    EXPECT_EQ(TextOf("ButtonGodMode/Label"), "GM\nON");
    const bool before = Controller().IsGodMode;
    Press("ButtonGodMode");
    context->Step();
    EXPECT_NE(Controller().IsGodMode, before);
    EXPECT_EQ(TextOf("ButtonGodMode/Label"), Controller().ButtonTextGodMode);
}

TEST_F(PlayHudTest, InterfaceThreeShowsItsProgressAtTheFirstTouch) {
    Start("3");
    WaitLoaded();
    context->Step();
    EXPECT_FALSE(Shown("ProgressPanel"));
    // Keeps the unsteered hero running through the 400 frames below, about 6.7 seconds, in which
    // the percentage has to leave 0.
    Controller().IsGodMode = true;
    Dispatch(Engine::InputEvent::Down(kCentre));
    Dispatch(Engine::InputEvent::Up(kCentre));
    context->Step();
    EXPECT_TRUE(Shown("ProgressPanel"));
    EXPECT_EQ(TextOf("ProgressPanel/Percents"), "0% COMPLETED");
    for (int i = 0; i < 400; ++i) context->Step();
    EXPECT_NE(TextOf("ProgressPanel/Percents"), "0% COMPLETED");
}

}  // namespace
