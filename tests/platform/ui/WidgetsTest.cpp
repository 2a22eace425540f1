/*
 * Drives pointer and key input, button clicks, the animator, UI drawing, font lookup and image
 * tweens on a headless engine. Most widget cases share a 400 x 300 screen whose rectangles are
 * placed from the bottom-left corner, while injected events and read pixels count y down from the
 * top, so a height turns from one to the other as 300 - y. Input cases queue events with Inject
 * and look at the results after Dispatch. Cases that depend on time advance the engine by a fixed
 * step per frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/EventSystem.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::HeadlessEngine;

namespace {

// The engine is declared first because canvas points at a transform that belongs to it.
struct Screen2D {
    HeadlessEngine engine{0.1};
    Transform* canvas = nullptr;
    Screen2D() {
        engine->GetScreen().SetSize(400, 300);
        auto& o = engine->CreateGameObject("Canvas");
        auto& c = o.AddComponent<Canvas>();
        // With scaling off one canvas unit is one window pixel, which the coordinates in the tests
        // rely on.
        c.ScaleWithScreenSize = false;
        o.AddComponent<RectTransform>();
        canvas = &o.transform();
    }
    // A widget at canvas rectangle (x, y from the bottom-left), size w x h.
    GameObject& Widget(const char* name, float x, float y, float w, float h, Transform* parent = nullptr) {
        auto& o = engine->CreateGameObject(name, parent != nullptr ? parent : canvas);
        auto& r = o.AddComponent<RectTransform>();
        // Both anchors and the pivot sit at the parent's bottom-left corner, so AnchoredPosition
        // is the widget's lower-left corner and SizeDelta its full size.
        r.SetAnchors({0, 0}, {0, 0});
        r.Pivot = {0, 0};
        r.AnchoredPosition = {x, y};
        r.SizeDelta = {w, h};
        return o;
    }
};

// Records the pointer events it gets (the play scene's input surface works like this).
class Surface : public Component, public IPointerDownHandler, public IDragHandler {
public:
    std::vector<Vector2> downs, drags;
    void OnPointerDown(PointerEventData& e) override { downs.push_back(e.position); }
    void OnDrag(PointerEventData& e) override { drags.push_back(e.position); }
};

TEST(Input, PointerDownAndDragReachTheTopmostTargetInScreenSpaceYUp) {
    Screen2D s;
    auto& back = s.Widget("Surface", 0, 0, 400, 300);
    back.AddComponent<Image>();
    auto& surface = back.AddComponent<Surface>();
    auto& blocker = s.Widget("Blocker", 300, 200, 100, 100);  // drawn later, on top, top-right corner
    blocker.AddComponent<Image>();
    EventSystem events(*s.engine);

    // Window y 250 is 300 - 250 = 50 from the bottom, the value the surface has to record.
    events.Inject(InputEvent::Down({100, 250}));  // window pixels, y down
    events.Inject(InputEvent::Move({102, 250}));  // under the drag threshold
    events.Inject(InputEvent::Move({160, 250}));
    events.Inject(InputEvent::Move({220, 240}));
    events.Inject(InputEvent::Up({220, 240}));
    events.Dispatch();
    ASSERT_EQ(surface.downs.size(), 1u);
    EXPECT_EQ(surface.downs[0], (Vector2{100, 50}));
    // The 2-pixel move leaves no entry. The later ones arrive with their full positions, window
    // (220, 240) as (220, 60).
    EXPECT_EQ(surface.drags, (std::vector<Vector2>{{160, 50}, {220, 60}}));

    events.Inject(InputEvent::Down({350, 50}));  // over the blocker: the surface gets nothing
    events.Dispatch();
    EXPECT_EQ(surface.downs.size(), 1u);
    // The blocker keeps its place on top, but the hit test now passes over it. The Up that follows
    // ends the press begun on the blocker, so the next Down counts as a new one.
    blocker.GetComponent<Image>()->RaycastTarget = false;
    events.Inject(InputEvent::Up({350, 50}));
    events.Inject(InputEvent::Down({350, 50}));
    events.Dispatch();
    EXPECT_EQ(surface.downs.size(), 2u);

    // Keys: held and pressed this dispatch; each press (not a repeat while held) goes on the bus.
    std::vector<Key> sent;
    s.engine->Signals().Subscribe<KeyPressedSignal>(
        &sent, [&](const KeyPressedSignal& k) { sent.push_back(k.key); });
    events.Inject(InputEvent::Key(Key::Left, true));
    events.Dispatch();
    EXPECT_TRUE(events.KeyHeld(Key::Left));
    EXPECT_TRUE(events.KeyPressed(Key::Left));
    // A second key-down without a key-up between is a repeat: the key stays held, is no longer
    // newly pressed, and sends no second signal.
    events.Inject(InputEvent::Key(Key::Left, true));
    events.Dispatch();
    EXPECT_TRUE(events.KeyHeld(Key::Left));
    EXPECT_FALSE(events.KeyPressed(Key::Left));
    EXPECT_EQ(sent, (std::vector<Key>{Key::Left}));
    // The release of Left puts nothing on the bus, so Space is the one new entry.
    events.Inject(InputEvent::Key(Key::Left, false));
    events.Inject(InputEvent::Key(Key::Space, true));
    events.Dispatch();
    EXPECT_EQ(sent, (std::vector<Key>{Key::Left, Key::Space}));
}

TEST(Button, ClicksOnlyOnPressAndReleaseOverItWhileInteractable) {
    Screen2D s;
    auto& o = s.Widget("Play", 100, 100, 100, 50);
    auto& image = o.AddComponent<Image>();
    // The colour is not plain white, so a tint that was not undone, or was reset to white, would
    // show in the comparison below.
    image.color = {0.5f, 1, 1, 1};
    auto& button = o.AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    EventSystem events(*s.engine);
    // Down and up go in separate dispatches so that the pressed state can be read between them.
    // The result tells whether the button was held at that moment.
    auto press = [&](Vector2 down, Vector2 up) {
        events.Inject(InputEvent::Down(down));
        events.Dispatch();
        bool held = button.IsPressed();
        events.Inject(InputEvent::Up(up));
        events.Dispatch();
        return held;
    };
    // The button spans 100 to 150 from the bottom, which is window y 150 to 200, so (150, 175) is
    // its centre.
    EXPECT_TRUE(press({150, 175}, {160, 180}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image.color, (Color{0.5f, 1, 1, 1}));  // tint gone after release
    press({150, 175}, {350, 20});                    // released elsewhere
    EXPECT_EQ(clicks, 1);
    press({20, 20}, {150, 175});  // pressed elsewhere
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(false);
    EXPECT_FALSE(press({150, 175}, {150, 175}));
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(true);
    // The group sits on the canvas, an ancestor of the button, so this covers a block inherited
    // from above while the button itself stays interactable.
    auto& group = s.canvas->gameObject().AddComponent<CanvasGroup>();
    group.Interactable = false;
    press({150, 175}, {150, 175});
    EXPECT_EQ(clicks, 1);
    group.Interactable = true;
    o.SetActive(false);
    press({150, 175}, {150, 175});
    EXPECT_EQ(clicks, 1);
    o.SetActive(true);
    // A last good click shows that the refused presses left no state behind that would swallow it
    // or count twice.
    press({150, 175}, {150, 175});
    EXPECT_EQ(clicks, 2);
}

TEST(Animator, NamedTriggersSwitchStatesAndClipsAnimate) {
    HeadlessEngine engine(0.1);
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("idle", {"idle", 1, true, {{AnimatedProperty::ScaleAll, AnimationCurve({{0, 1}})}}});
    controller->AddState(
        "disco",
        {"disco", 1, true, {{AnimatedProperty::ScaleAll, AnimationCurve({{0, 1, 0, 1}, {1, 2, 1, 0}})}}});
    // This clip lasts 0.5 s and does not loop, so it has an end for the exit transition to act on.
    controller->AddState(
        "pop", {"pop", 0.5f, false, {{AnimatedProperty::RotationZ, AnimationCurve({{0, 0}, {0.5f, 90}})}}});
    controller->AddTransition("idle", "disco", "disco");
    controller->AddTransition("disco", "stopDisco", "idle");
    controller->AddTransition(AnimatorController::AnyState, "pop", "pop");
    controller->AddExitTransition("pop", "idle");
    auto& o = engine->CreateGameObject("Record");
    auto& animator = o.AddComponent<Animator>();
    animator.controller = controller;
    // No start state is named; idle, the first one added, is current after the first step.
    engine.Step();
    EXPECT_EQ(animator.CurrentState(), "idle");

    animator.SetTrigger("stopDisco");  // no transition from idle takes it: it stays set
    engine.Step();
    EXPECT_EQ(animator.CurrentState(), "idle");
    EXPECT_TRUE(animator.IsTriggerSet("stopDisco"));
    // Left set, this trigger would be taken by the transition out of disco and send the animator
    // back to idle.
    animator.ResetTrigger("stopDisco");

    animator.SetTrigger("disco");
    engine.Step();
    EXPECT_EQ(animator.CurrentState(), "disco");
    EXPECT_FALSE(animator.IsTriggerSet("disco"));
    engine.Step(4);
    // The scale is compared with the curve at the state's own time, so the case does not depend on
    // which frame the state began in. The check for more than 1.2 then proves that the clip has
    // really moved on from 1.
    EXPECT_NEAR(o.transform().LocalScale().x,
                AnimationCurve({{0, 1, 0, 1}, {1, 2, 1, 0}}).Evaluate(animator.StateTime()), 1e-5);
    EXPECT_GT(o.transform().LocalScale().x, 1.2f);

    animator.SetTrigger("pop");  // from any state
    engine.Step();
    EXPECT_EQ(animator.CurrentState(), "pop");
    // Six steps of 0.1 s pass the end of the 0.5 s clip.
    engine.Step(6);  // the clip ends and leaves through its exit transition
    EXPECT_EQ(animator.CurrentState(), "idle");
    // Idle has no rotation curve, so the last angle pop wrote stays on the transform after the
    // state changes.
    EXPECT_NEAR(o.transform().LocalEulerAngles().z, 90, 1e-3);
}

TEST(UIRenderer, DrawsImagesFillsAndText) {
    Screen2D s;
    auto& panel = s.Widget("Bar", 0, 0, 200, 100);
    auto& bar = panel.AddComponent<Image>();
    bar.color = {1, 0, 0, 1};
    bar.Type = ImageType::Filled;
    // Half of a 200 wide bar is painted, x 0 to 100, which is why the pixel at x 50 is red and the
    // one at x 150 is background.
    bar.SetFillAmount(0.5f);
    auto& dot = s.Widget("Dot", 250, 150, 100, 100);
    auto& ring = dot.AddComponent<Image>();
    ring.sprite = Sprite::Circle(64);
    ring.color = {0, 1, 0, 1};
    auto& label = s.Widget("Score", 0, 200, 400, 100);
    auto& text = label.AddComponent<Text>("888", 80);
    text.color = {1, 1, 1, 1};
    // This blue image covers the label and comes after it, so it would hide the glyphs if its zero
    // alpha were ignored.
    auto& hidden = s.Widget("Hidden", 0, 200, 400, 100);
    hidden.AddComponent<Image>().color = {0, 0, 1, 1};
    hidden.AddComponent<CanvasGroup>().Alpha = 0;

    OffscreenTarget target(400, 300);
    SDL_SetRenderDrawColor(target.Renderer(), 0, 0, 0, 255);
    SDL_RenderClear(target.Renderer());
    UIRenderer ui;
    // The bar, the circle and the text count; the image with zero alpha does not.
    EXPECT_EQ(ui.Render(*s.engine, target.Renderer()), 3u);
    // SDL may hold draw calls back in a batch, so they are flushed before pixels are read.
    SDL_RenderFlush(target.Renderer());
    EXPECT_EQ(target.PixelAt(50, 250), (Color32{255, 0, 0, 255}));   // filled half
    EXPECT_EQ(target.PixelAt(150, 250), (Color32{0, 0, 0, 255}));    // empty half
    EXPECT_EQ(target.PixelAt(300, 100), (Color32{0, 255, 0, 255}));  // circle centre
    EXPECT_EQ(target.PixelAt(252, 52), (Color32{0, 0, 0, 255}));     // outside the circle, in its box
    int white = 0;
    // The label fills window rows 0 to 99. Asking for both red and blue leaves out the green
    // circle that reaches into these rows.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            if (target.PixelAt(x, y).r > 200 && target.PixelAt(x, y).b > 200) ++white;
    EXPECT_GT(white, 300);  // the glyphs
    int whiteOutside = 0;
    for (int y = 100; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (target.PixelAt(x, y).b > 200) ++whiteOutside;
    EXPECT_EQ(whiteOutside, 0);
    // Textures belong to the SDL renderer that made them, so they are let go while the target is
    // still alive.
    ui.ReleaseTextures();
}

TEST(Fonts, FindsAShippedOrSystemFont) {
    // The asset folder does not exist, so a font has to be found somewhere else.
    Resources none("/nonexistent-assets");
    auto regular = FindFont(none, "", false);
    ASSERT_TRUE(regular.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*regular));
    // The file that was asked for is returned even though bold is requested and the file was found
    // as the regular font.
    EXPECT_EQ(FindFont(none, *regular, true), regular);  // a readable requested file wins
    // A requested path that does not exist leads to another font instead of an empty result.
    auto bold = FindFont(none, "/no/such/font.ttf", true);
    ASSERT_TRUE(bold.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*bold));
}

}  // namespace

namespace {

TEST(ImageTweens, FadeAndFillTweensDriveImages) {
    HeadlessEngine engine(0.25);
    auto& o = engine->CreateGameObject("Ring");
    o.AddComponent<RectTransform>();
    auto& ring = o.AddComponent<Image>();
    ring.Type = ImageType::Filled;
    ring.Method = FillMethod::Radial360;
    engine->Tweens().FillAmount(ring, 0, 1.0);
    engine->Tweens().Fade(ring, 0.5f, 1.0);
    // Two steps of 0.25 s are half of the one-second tweens. Three more make 1.25 s, past the end,
    // where both values must rest exactly on their targets.
    engine.Step(2);
    EXPECT_GT(ring.GetFillAmount(), 0);
    EXPECT_LT(ring.GetFillAmount(), 1);
    engine.Step(3);
    EXPECT_FLOAT_EQ(ring.GetFillAmount(), 0);
    EXPECT_FLOAT_EQ(ring.GetAlpha(), 0.5f);
}

}  // namespace
