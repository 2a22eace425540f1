/*
 * Checks how InputController turns touches and drags into the hero's sideways position, when it
 * starts the game, and how its on-screen hint behaves. The fixture builds a small scene with a
 * camera, a hero, an input surface and a hint, then steps the engine once so the controller is
 * started. Most tests call the pointer handlers directly, and one sends events through the event
 * system. Touches count only after the track-loaded signal, so tests send that first and then
 * press before they drag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "gameplay/InputController.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Headless.hpp"

namespace {

using Lumenrun::InputController;

using Engine::UI::Image;
using Engine::UI::RectTransform;

// A pointer event at screen pixel (x, y), y up.
Engine::PointerEventData At(float x, float y = 300) {
    Engine::PointerEventData e;
    e.position = {x, y};
    return e;
}

class InputControllerTest : public ::testing::Test {
protected:
    InputControllerTest() : engine(0.125) {
        settings = std::make_shared<Lumenrun::GameSettings>();
        settings->MaxXAmplitude = 3.1f;
        // The settings are registered before the controller is created and stepped, so they are in
        // place when it needs the lane's half-width of 3.1.
        Common::InstanceBox::Add(settings);

        engine->GetScreen().SetSize(1080, 1920);
        auto& camera = engine->CreateGameObject("Main Camera");
        camera.SetTag(Engine::Camera::MainCameraTag);
        camera.AddComponent<Engine::Camera>();
        hero = &engine->CreateGameObject("Hero");
        hero->SetTag("Hero");
        hero->transform().SetPosition({0, 1, 5});

        auto& canvas = engine->CreateGameObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>().ScaleWithScreenSize = false;
        canvas.AddComponent<RectTransform>();
        auto& surface = engine->CreateGameObject("InputSurface", &canvas.transform());
        surface.AddComponent<RectTransform>().Stretch();
        // Fully transparent but still a target for touches, so the surface receives input without
        // being seen.
        surface.AddComponent<Image>().color.a = 0;
        input = &surface.AddComponent<InputController>();

        panel = &engine->CreateGameObject("HintPanel", &canvas.transform());
        panel->AddComponent<RectTransform>();
        auto& line = engine->CreateGameObject("InputLine", &panel->transform());
        line.AddComponent<RectTransform>().AnchoredPosition = {40, -200};
        hint = &line.AddComponent<Image>();
        // The hint lies over the input surface and would otherwise take touches meant for it.
        hint->RaycastTarget = false;

        input->InputLine = hint;
        input->fadeValue = 0.3f;
        engine->Signals().Subscribe<Lumenrun::SignalStartGame>(this, [this](const auto&) { ++starts; });
        engine.Step();  // Start
    }
    // Shuts the engine down while the fixture's fields still exist, because the start subscription
    // writes to one of them. The raw pointers below refer to objects in the engine's scene and are
    // not deleted here.
    ~InputControllerTest() override { engine.Shutdown(); }

    void Down(float x, float y) {
        auto e = At(x, y);
        input->OnPointerDown(e);
    }
    void Drag(float x, float y) {
        auto e = At(x, y);
        input->OnDrag(e);
    }
    void Loaded() { engine->Signals().Send(Lumenrun::SignalTrackLoaded{}); }
    float HeroX() const { return hero->transform().Position().x; }
    float HintX() const { return hint->GetComponent<RectTransform>()->AnchoredPosition.x; }

    TestSupport::HeadlessEngine engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    Engine::GameObject* hero = nullptr;
    Engine::GameObject* panel = nullptr;
    Image* hint = nullptr;
    InputController* input = nullptr;
    int starts = 0;
};

TEST_F(InputControllerTest, TouchesBeforeTheSongIsLoadedAreIgnored) {
    Down(100, 500);
    Drag(640, 500);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(HeroX(), 0.0f);
    EXPECT_TRUE(panel->ActiveSelf());

    Loaded();
    // A drag steers only from a press that was accepted. The press made before loading was
    // ignored, so there is no point to measure this drag from.
    Drag(900, 500);  // the finger held down through the loading does not steer
    EXPECT_EQ(HeroX(), 0.0f);
    EXPECT_EQ(starts, 0);
    Down(100, 500);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(InputControllerTest, HalfTheScreenSteersByTheLanesHalfWidth) {
    Loaded();
    EXPECT_FLOAT_EQ(input->DensityScale(), 3.1f / 540.0f);
    struct Case {
        float sensitivity;
        float from, to;  // pixels
        float x;         // hero's x after the drag, from 0
    };
    // The movement is pixels * 3.1 / 540 * sensitivity on a screen 1080 wide. From 500 to 770 at
    // sensitivity 2 that is 270 * 3.1 / 540 * 2 = 3.1. The full-width drag reaches 6.2, so the
    // hero is not held within the lane's half-width.
    for (const Case c : {Case{1, 200, 740, 3.1f}, Case{1, 0, 1080, 6.2f}, Case{1, 900, 360, -3.1f},
                         Case{2, 500, 770, 3.1f}, Case{0.5f, 100, 100, 0.0f}}) {
        SCOPED_TRACE(c.to - c.from);
        hero->transform().SetPosition({0, 1, 5});
        input->Sensitivity = c.sensitivity;
        Down(c.from, 300);
        Drag(c.to, 1700);  // the vertical travel does not matter
        EXPECT_NEAR(HeroX(), c.x, 1e-5f);
        EXPECT_EQ(hero->transform().Position().y, 1.0f);
        EXPECT_EQ(hero->transform().Position().z, 5.0f);
    }
}

// A resize or fullscreen after the start: half the new width still steers by the lane's half-width.
TEST_F(InputControllerTest, SteeringScaleFollowsTheScreensWidth) {
    engine->GetScreen().SetSize(1280, 720);
    engine.Step();
    Loaded();
    Down(0, 300);
    Drag(640, 300);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);

    engine->GetScreen().SetSize(1920, 1080);
    hero->transform().SetPosition({0, 1, 5});
    Down(0, 300);
    Drag(960, 300);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f) << "half of 1920 pixels";
    EXPECT_FLOAT_EQ(input->DensityScale(), 3.1f / 960.0f);

    // Resized back in the middle of a drag: the hero stays where it is and steers on at the new scale.
    engine->GetScreen().SetSize(1280, 720);
    // The first drag after a resize only sets a new reference point, as old and new pixels cannot
    // be compared. The next one moves 320 pixels at 3.1 / 640 each, which adds 1.55.
    Drag(1000, 300);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    Drag(1320, 300);
    EXPECT_NEAR(HeroX(), 3.1f + 1.55f, 1e-5f);
}

TEST_F(InputControllerTest, ANewTouchSteersOnFromTheHerosCurrentX) {
    Loaded();
    Down(100, 300);
    Drag(640, 300);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    Down(900, 300);  // lifted and put down elsewhere
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    // Measured from the new press at 900, this is -270 pixels or -1.55, taken from the 3.1 the
    // hero already had.
    Drag(630, 300);
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
}

TEST_F(InputControllerTest, OnlyTheFirstTouchOfAnAttemptStartsTheGame) {
    Loaded();
    for (int i = 0; i < 3; ++i) Down(100.0f * static_cast<float>(i), 300);
    EXPECT_EQ(starts, 1);
    // The offer alone must not allow another start. Only the continue signal does, and then again
    // for a single touch.
    engine->Signals().Send(Lumenrun::SignalSecondChance{Lumenrun::SignalSecondChance::CODE_ASK});
    Down(100, 300);
    EXPECT_EQ(starts, 1);
    engine->Signals().Send(Lumenrun::SignalSecondChance{Lumenrun::SignalSecondChance::CODE_CONTINUE});
    Down(100, 300);
    Down(200, 300);
    EXPECT_EQ(starts, 2);
}

TEST_F(InputControllerTest, TheEventSystemDeliversTouchesAndDragsOnTheSurface) {
    Engine::EventSystem events(*engine);
    Loaded();
    // The vertical window coordinate does not affect steering, so only x matters: 100 to 640 is
    // 540 pixels, half the screen. The second finger has another id and moves -270 pixels, which
    // takes the hero from 3.1 back to 1.55 without a second start.
    events.Inject(Engine::InputEvent::Down({100, 1000}, 3));  // window pixels, y down
    events.Inject(Engine::InputEvent::Move({370, 900}, 3));
    events.Inject(Engine::InputEvent::Move({640, 800}, 3));
    events.Dispatch();
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    events.Inject(Engine::InputEvent::Up({640, 800}, 3));
    events.Inject(Engine::InputEvent::Down({500, 800}, 4));
    events.Inject(Engine::InputEvent::Move({230, 800}, 4));
    events.Dispatch();
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
}

TEST_F(InputControllerTest, TheHintShakesAfterLoadingAndGameOverHidesIt) {
    Loaded();
    engine.Step(4);  // 0.5 s: not yet
    EXPECT_EQ(HintX(), 40.0f);
    EXPECT_EQ(hint->GetAlpha(), 1.0f);
    float lowest = 40, highest = 40;
    // The shake passes its extremes only briefly, so the position is sampled after each of 24
    // steps, or 3 s at 0.125 s each. It swings 10 units to either side of 40 and ends where it
    // began, while the hint fades to fadeValue.
    for (int i = 0; i < 24; ++i) {
        engine.Step();
        lowest = std::min(lowest, HintX());
        highest = std::max(highest, HintX());
    }
    EXPECT_NEAR(lowest, 30.0f, 1e-4f);
    EXPECT_NEAR(highest, 50.0f, 1e-4f);
    EXPECT_NEAR(HintX(), 40.0f, 1e-4f);
    EXPECT_FLOAT_EQ(hint->GetAlpha(), 0.3f);

    engine->Signals().Send(Lumenrun::SignalGame{Lumenrun::GameState::GAMEOVER});
    // Game over hides the hint object itself, whereas the first touch hides the panel around it.
    EXPECT_FALSE(hint->gameObject().ActiveSelf());
}

}  // namespace
