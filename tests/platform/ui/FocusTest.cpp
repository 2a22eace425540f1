// Focus navigation of a screen's buttons by keys and controller, and the ring that shows it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/input/EventSystem.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Focus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/ListView.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using namespace Engine::UI;

namespace {

// A 400 x 300 screen: a column of three buttons on the left (top to bottom: Top, Middle, Bottom)
// and one on the right, level with Middle. Canvas rectangles are from the bottom-left.
struct FocusScreen {
    TestSupport::HeadlessEngine engine{0.1};
    Transform* canvas = nullptr;
    std::vector<std::string> clicks;
    std::unique_ptr<EventSystem> events;

    FocusScreen() {
        engine->GetScreen().SetSize(400, 300);
        auto& o = engine->CreateGameObject("Canvas");
        o.AddComponent<Canvas>().ScaleWithScreenSize = false;
        o.AddComponent<RectTransform>();
        canvas = &o.transform();
        Add("Top", 20, 220, 120, 50);
        Add("Middle", 20, 130, 120, 50);
        Add("Bottom", 20, 40, 120, 50);
        Add("Right", 250, 130, 120, 50);
        events = std::make_unique<EventSystem>(*engine);
    }
    GameObject& Rect(const char* name, float x, float y, float w, float h, Transform* parent = nullptr) {
        auto& o = engine->CreateGameObject(name, parent != nullptr ? parent : canvas);
        auto& r = o.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.Pivot = {0, 0};
        r.AnchoredPosition = {x, y};
        r.SizeDelta = {w, h};
        return o;
    }
    Button& Add(const char* name, float x, float y, float w, float h, Transform* parent = nullptr) {
        auto& o = Rect(name, x, y, w, h, parent);
        o.AddComponent<Image>().color = {0.2f, 0.2f, 0.6f, 1};
        auto& b = o.AddComponent<Button>();
        const std::string label = name;
        b.onClick.AddListener([this, label] { clicks.push_back(label); });
        return b;
    }
    // Sends a key down and up; true when the key went on as a key press (the focus did not take it).
    bool Key(Engine::Key key) {
        bool passed = false;
        engine->Signals().Subscribe<KeyPressedSignal>(this, [&](const KeyPressedSignal&) { passed = true; });
        events->Inject(InputEvent::Key(key, true));
        events->Inject(InputEvent::Key(key, false));
        events->Dispatch();
        engine->Signals().Unsubscribe<KeyPressedSignal>(this);
        return passed;
    }
    std::string Focused() {
        Button* b = FocusNavigator::Of(*engine).Focused(*engine);
        return b != nullptr ? b->gameObject().Name() : "";
    }
};

TEST(Focus, TabWalksTheScreensButtonsInReadingOrderAndArrowsGoToTheNearestThatWay) {
    FocusScreen s;
    std::vector<std::string> order;
    for (Button* b : FocusNavigator::Of(*s.engine).Focusables(*s.engine))
        order.push_back(b->gameObject().Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Top", "Middle", "Right", "Bottom"}));

    EXPECT_FALSE(s.Key(Key::Tab));
    EXPECT_EQ(s.Focused(), "Top") << "the first key focuses the first button";
    struct Step {
        Engine::Key key;
        const char* focused;
    };
    for (const Step step : {Step{Key::Tab, "Middle"}, Step{Key::Tab, "Right"}, Step{Key::Tab, "Bottom"},
                            Step{Key::Tab, "Top"}, Step{Key::LeftShift, "Top"}, Step{Key::Down, "Middle"},
                            Step{Key::Right, "Right"}, Step{Key::Left, "Middle"}, Step{Key::Down, "Bottom"},
                            Step{Key::Down, "Bottom"}, Step{Key::Up, "Middle"}, Step{Key::Up, "Top"}}) {
        s.Key(step.key);
        EXPECT_EQ(s.Focused(), step.focused) << static_cast<int>(step.key);
    }
    // Shift+Tab goes back, wrapping.
    s.events->Inject(InputEvent::Key(Key::LeftShift, true));
    s.events->Dispatch();
    s.Key(Key::Tab);
    EXPECT_EQ(s.Focused(), "Bottom");
    s.events->Inject(InputEvent::Key(Key::LeftShift, false));
    s.events->Dispatch();
    EXPECT_TRUE(s.clicks.empty());

    // Enter and Space press the focused button; the controller's d-pad and A do the same.
    EXPECT_FALSE(s.Key(Key::Return));
    EXPECT_FALSE(s.Key(Key::Space));
    s.events->Inject(InputEvent::Button(PadButton::DPadUp, true));
    s.events->Inject(InputEvent::Button(PadButton::A, true));
    s.events->Dispatch();
    EXPECT_EQ(s.clicks, (std::vector<std::string>{"Bottom", "Bottom", "Middle"}));
    EXPECT_TRUE(s.Key(Key::Escape)) << "Esc is not the focus's";
}

TEST(Focus, OnlyReachableButtonsThatDoSomethingTakeTheFocus) {
    FocusScreen s;
    s.Key(Key::Down);
    s.Key(Key::Down);
    EXPECT_EQ(s.Focused(), "Middle");
    // A panel over the left column (a backdrop button without listeners, as the pause screen's):
    // its own button takes the focus, the covered ones and the backdrop do not.
    auto& panel = s.Rect("Panel", 0, 0, 200, 300);
    panel.AddComponent<Image>().color = {0, 0, 0, 0.5f};
    panel.AddComponent<Button>();
    s.Add("PanelButton", 40, 120, 120, 60, &panel.transform());
    EXPECT_EQ(s.Focused(), "") << "the focused button is covered";
    s.Key(Key::Return);
    EXPECT_EQ(s.Focused(), "PanelButton") << "Enter without a valid focus focuses, and presses nothing";
    EXPECT_TRUE(s.clicks.empty());
    s.Key(Key::Right);
    EXPECT_EQ(s.Focused(), "Right");

    panel.SetActive(false);
    auto* right = s.engine->Find("Canvas/Right")->GetComponent<Button>();
    right->SetInteractable(false);
    s.engine->Find("Canvas/Top")->GetComponent<Button>()->Focusable = false;
    std::vector<std::string> order;
    for (Button* b : FocusNavigator::Of(*s.engine).Focusables(*s.engine))
        order.push_back(b->gameObject().Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Middle", "Bottom"}));

    // A screen without focusable buttons leaves every key to the scene (the play scene's steering).
    for (const char* name : {"Canvas/Middle", "Canvas/Bottom"}) s.engine->Find(name)->SetActive(false);
    for (const Engine::Key key :
         {Key::Left, Key::Right, Key::Up, Key::Down, Key::Tab, Key::Space, Key::Return})
        EXPECT_TRUE(s.Key(key)) << static_cast<int>(key);
    bool padPassed = false;
    s.engine->Signals().Subscribe<PadButtonSignal>(&padPassed, [&](const PadButtonSignal& p) {
        if (p.down) padPassed = true;
    });
    s.events->Inject(InputEvent::Button(PadButton::A, true));
    s.events->Dispatch();
    EXPECT_TRUE(padPassed);
    s.engine->Signals().Unsubscribe<PadButtonSignal>(&padPassed);
}

TEST(Focus, TheRingShowsAroundTheFocusedButtonUntilThePointerIsUsed) {
    FocusScreen s;
    OffscreenTarget target(400, 300);
    UIRenderer ui;
    auto ringPixel = [&] {
        SDL_SetRenderDrawColor(target.Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(target.Renderer());
        ui.Render(*s.engine, target.Renderer());
        SDL_RenderFlush(target.Renderer());
        // Middle spans x 20..140, y (down) 120..170: the ring lies 4..8 pixels outside it.
        return target.PixelAt(80, 114);
    };
    const Color32 ring = ToColor32(FocusNavigator::Of(*s.engine).RingColor);
    EXPECT_EQ(ringPixel(), (Color32{0, 0, 0, 255})) << "nothing focused";
    s.Key(Key::Down);
    s.Key(Key::Down);
    ASSERT_EQ(s.Focused(), "Middle");
    EXPECT_EQ(ringPixel(), ring);
    EXPECT_EQ(target.PixelAt(80, 145), (Color32{51, 51, 153, 255})) << "the button itself is drawn as before";
    s.events->Inject(InputEvent::Down({300, 20}));
    s.events->Inject(InputEvent::Up({300, 20}));
    s.events->Dispatch();
    EXPECT_EQ(ringPixel(), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(s.Focused(), "Middle") << "the focus stays, hidden";
    s.Key(Key::Return);  // shows it again rather than pressing what was not shown
    EXPECT_EQ(ringPixel(), ring);
    EXPECT_TRUE(s.clicks.empty());
    ui.ReleaseTextures();
}

// A list of more rows than its viewport shows: moving past the last visible row scrolls the list.
class Rows : public ListView {
public:
    std::vector<std::string>* clicks = nullptr;

protected:
    std::unique_ptr<ListViewsHolder> CreateViewsHolder(int32_t) override {
        auto holder = std::make_unique<ListViewsHolder>();
        auto& row = GetContext().CreateGameObject("Row", &Content());
        row.AddComponent<RectTransform>();
        row.AddComponent<Image>();
        auto& b = row.AddComponent<Button>();
        b.onClick.AddListener([this, h = holder.get()] { clicks->push_back(std::to_string(h->ItemIndex)); });
        holder->root = &row;
        return holder;
    }
    void UpdateViewsHolder(ListViewsHolder&) override {}
};

TEST(Focus, MovingPastTheLastVisibleRowScrollsTheList) {
    FocusScreen s;
    for (const char* name : {"Canvas/Top", "Canvas/Middle", "Canvas/Bottom", "Canvas/Right"})
        s.engine->Find(name)->SetActive(false);
    auto& view = s.Rect("List", 0, 0, 400, 300);
    view.AddComponent<RectMask2D>();
    auto& list = view.AddComponent<Rows>();
    list.clicks = &s.clicks;
    list.DefaultItemSize = 100;
    list.ResetItems(10);
    s.engine.Step();
    ASSERT_EQ(FocusNavigator::Of(*s.engine).Focusables(*s.engine).size(), 3u);
    for (int i = 0; i < 6; ++i) s.Key(Key::Down);
    s.Key(Key::Return);
    ASSERT_EQ(s.clicks.size(), 1u);
    EXPECT_EQ(s.clicks[0], "5") << "five rows down from the first";
    EXPECT_GT(list.ScrollOffset(), 0.0f);
}

}  // namespace
