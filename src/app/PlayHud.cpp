/*
 * Assembles the play scene's HUD out of presentation components and wires them to each other.
 * CreatePlayHud makes the canvas and its UIController, then hands a shared Builder to one function
 * per screen part; each function creates its widgets, stores pointers to them in the component
 * that drives them, and in some cases in the UIController too. Buttons call back into those
 * components through lambdas that hold references, so the components must live as long as their
 * buttons. Child order matters, because later children of the canvas are drawn over earlier ones.
 * The second-chance, finish and pause panels are built complete and then switched off, waiting for
 * their components to show them.
 */
#include "app/PlayHud.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/Widgets.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "presentation/MotivationController.hpp"
#include "presentation/UIController.hpp"
#include "presentation/UIFinishScreen.hpp"
#include "presentation/UIGodMode.hpp"
#include "presentation/UILevelProgress.hpp"
#include "presentation/UIPause.hpp"
#include "presentation/UIScorePanel.hpp"
#include "presentation/UISecondChance.hpp"
#include "presentation/UIToast.hpp"

namespace Glowdash::App {

namespace {

using Engine::Color;
using Engine::Transform;
using Engine::Vector2;
using Engine::UI::Image;
using Engine::UI::RectTransform;
using Engine::UI::Text;

constexpr int kSortingOrder = 10;  // over the input surface's canvas
const Color kCyan{0.35f, 0.95f, 1.0f, 1.0f};
const Color kMagenta{1.0f, 0.35f, 0.85f, 1.0f};
const Color kGold{1.0f, 0.82f, 0.3f, 1.0f};
const Color kPanel{0.04f, 0.02f, 0.12f, 0.9f};
const Color kWhiteSoft{1, 1, 1, 0.7f};

// The HUD's sprites (assets/art/NAME.svg), each loaded once per HUD.
class Art {
public:
    explicit Art(Engine::Context& ctx) : ctx_(ctx) {}
    // Looks the name up first and loads on a miss, so repeated uses such as the "star" and "panel"
    // sprites share one object. Whatever Load returns is stored, a null pointer included, so a
    // name is not loaded a second time by the same Art.
    std::shared_ptr<Engine::UI::Sprite> operator()(const std::string& name) {
        auto it = sprites_.find(name);
        if (it == sprites_.end())
            it =
                sprites_.emplace(name, Engine::UI::Sprite::Load(ctx_.Assets(), "art/" + name + ".svg")).first;
        return it->second;
    }

private:
    Engine::Context& ctx_;
    std::map<std::string, std::shared_ptr<Engine::UI::Sprite>> sprites_;
};

// Carries what the build functions share: the context, the sprite cache and the accent colour. It
// is a local of CreatePlayHud and is gone once the HUD is built, so button callbacks must not
// capture it; they capture the scene components instead.
struct Builder {
    Engine::Context& ctx;
    Art art;
    Color accent;

    // An image that takes no pointer events.
    Image& Picture(const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                   Color color, const std::string& sprite = {}) {
        auto& image = Widget(ctx, name, parent, anchor, position, size).gameObject().AddComponent<Image>();
        image.color = color;
        image.RaycastTarget = false;
        // With no sprite name the image stays a plain coloured rectangle, which is how the finish
        // screen draws its divider line.
        if (!sprite.empty()) image.sprite = art(sprite);
        return image;
    }
    // Fills the whole parent rather than taking an anchor and size. Like Picture it ignores the
    // pointer, so the fade and loading covers made with it do not themselves block touches.
    Image& Stretched(const char* name, Transform& parent, Color color, const std::string& sprite = {}) {
        auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<RectTransform>();
        rect.Stretch();
        auto& image = rect.gameObject().AddComponent<Image>();
        image.color = color;
        image.RaycastTarget = false;
        if (!sprite.empty()) image.sprite = art(sprite);
        return image;
    }
    Text& Caption(const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                  std::string text, int fontSize, bool bold = false, Color color = {1, 1, 1, 1}) {
        Text& label = Label(ctx, name, parent, anchor, position, size, std::move(text), fontSize, bold);
        label.color = color;
        return label;
    }
    // A button: its face (the "button" sprite tinted), an optional icon left of the label.
    Engine::UI::Button& Press(const char* name, Transform& parent, Vector2 anchor, Vector2 position,
                              Vector2 size, const std::string& text, const std::string& icon, Color face,
                              std::function<void()> onClick, int fontSize = 28) {
        RectTransform& rect = Widget(ctx, name, parent, anchor, position, size);
        auto& image = rect.gameObject().AddComponent<Image>();
        // RaycastTarget is left untouched here, unlike in the other image helpers, because this
        // image is the surface that receives the press.
        image.sprite = art("button");
        image.Type = Engine::UI::ImageType::Sliced;
        image.color = face;
        auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
        button.TargetGraphic = &image;
        button.onClick.AddListener(std::move(onClick));
        // Icon and label are laid out from the button's height. For a 420 by 84 button the icon is
        // 46.2 units square and centred at x = -210 + 46.2 = -163.8; without a label it sits in
        // the middle at 0.
        const float iconSize = size.y * 0.55f;
        const bool hasText = !text.empty();
        if (!icon.empty()) {
            const float x = hasText ? -size.x / 2 + size.y * 0.55f : 0.0f;
            Picture("Icon", rect.transform(), {0.5f, 0.5f}, {x, 0}, {iconSize, iconSize}, {1, 1, 1, 1}, icon);
        }
        if (hasText) {
            // The label moves right to make room for the icon, and its box shrinks by twice the
            // shift so that its right edge stays on the button's edge. At height 84 the shift is
            // 25.2 and the width 420 - 50.4 = 369.6, which ends at 25.2 + 184.8 = 210. Without an
            // icon the label covers the full button.
            const float shift = icon.empty() ? 0.0f : size.y * 0.3f;
            Caption("Label", rect.transform(), {0.5f, 0.5f}, {shift, 0}, {size.x - shift * 2, size.y}, text,
                    fontSize, true);
        }
        return button;
    }
    // A dark rounded panel with a thin accent frame.
    RectTransform& Panel(const char* name, Transform& parent, Vector2 anchor, Vector2 position,
                         Vector2 size) {
        // Returns the rect rather than the image, since callers add their screen component and
        // children to it. The frame ignores the pointer, so the buttons placed on the panel are
        // what reacts to touches.
        RectTransform& rect = Widget(ctx, name, parent, anchor, position, size);
        auto& frame = rect.gameObject().AddComponent<Image>();
        frame.sprite = art("panel");
        frame.Type = Engine::UI::ImageType::Sliced;
        frame.color = kPanel;
        frame.RaycastTarget = false;
        return rect;
    }
};

// Replaces the alpha instead of multiplying it: Faded(kPanel, 1) is fully opaque although kPanel
// itself has alpha 0.9.
Color Faded(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

// The score with its multiplier at the top centre; the orbs at the top right.
Lumenrun::UIScorePanel& BuildScore(Builder& b, Transform& root, Lumenrun::UIController& ui) {
    auto& panelRect = Widget(b.ctx, "ScorePanel", root, {0.5f, 1}, {0, -80}, {520, 150});
    auto& score = panelRect.gameObject().AddComponent<Lumenrun::UIScorePanel>();
    score.TextScore =
        &b.Caption("Score", panelRect.transform(), {0.5f, 1}, {0, -45}, {520, 90}, "", 76, true);
    score.TextMultiplier =
        &b.Caption("Multiplier", panelRect.transform(), {0.5f, 1}, {0, -115}, {300, 50}, "", 42, true, kGold);
    // Runs after both labels are assigned; keep that order, since the component is handed its
    // texts through these fields and not through a constructor.
    score.ClearState();

    auto& orbs = Widget(b.ctx, "OrbsPanel", root, {1, 1}, {-120, -60}, {190, 64});
    orbs.gameObject().AddComponent<Image>();
    auto* back = orbs.gameObject().GetComponent<Image>();
    back->sprite = b.art("panel");
    back->Type = Engine::UI::ImageType::Sliced;
    back->SliceScale = 0.5f;
    back->color = Faded(kPanel, 0.6f);
    back->RaycastTarget = false;
    b.Picture("OrbIcon", orbs.transform(), {0, 0.5f}, {36, 0}, {40, 40}, {1, 1, 1, 1}, "orb");
    // The counter is centred 22 units right of the panel's middle to leave the left side to the
    // orb icon. The UIController gets both the text and the whole panel, so it can update the
    // number and switch the panel as one.
    ui.TextBallsCounter =
        &b.Caption("Counter", orbs.transform(), {0.5f, 0.5f}, {22, 0}, {120, 56}, "0", 36, true);
    ui.OrbsPanel = &orbs.gameObject();
    ui.ScorePanel = &score;
    return score;
}

// Interface versions 1 and 2: a bar with a moving marker and three stars across the top.
void BuildProgress(Builder& b, Transform& root, Lumenrun::UIController& ui) {
    auto& panel = Widget(b.ctx, "ProgressPanel", root, {0.5f, 1}, {0, -190}, {560, 56});
    auto& progress = panel.gameObject().AddComponent<Lumenrun::UILevelProgress>();
    // The bar is 520 units wide and centred in the panel, so it runs from -260 to 260. The star
    // positions below repeat these numbers and must change with the bar's width.
    auto& bar = Widget(b.ctx, "ProgressBar", panel.transform(), {0.5f, 0.5f}, {0, 0}, {520, 14});
    auto& track = bar.gameObject().AddComponent<Image>();
    track.sprite = b.art("progress_track");
    track.Type = Engine::UI::ImageType::Sliced;
    track.color = {1, 1, 1, 0.25f};
    track.RaycastTarget = false;
    auto& indicator = bar.gameObject().AddComponent<Lumenrun::ProgressBarIndicator>();
    // Anchored to the bar's left end, so the marker starts at zero progress; ProgressBarIndicator
    // receives its rect as the thing to move.
    auto& marker = Widget(b.ctx, "Marker", bar.transform(), {0, 0.5f}, {0, 0}, {26, 26});
    auto& dot = marker.gameObject().AddComponent<Image>();
    dot.sprite = Engine::UI::Sprite::Circle(64);
    dot.color = b.accent;
    dot.RaycastTarget = false;
    indicator.ProgressIndicator = &marker;
    progress.ProgressBar = &indicator;
    for (int i = 0; i < 3; ++i) {
        // Places the stars at one third, two thirds and the end of the bar: x is about -86.7, 86.7
        // and 260 for i = 0, 1 and 2.
        const float x = -260.0f + 520.0f * static_cast<float>(i + 1) / 3.0f;
        b.Picture("StarSlot", panel.transform(), {0.5f, 0.5f}, {x, 28}, {40, 40}, {1, 1, 1, 0.35f},
                  "star_empty");
        // The gold star is created after the empty slot at the same place and so covers it.
        // Switching off the gold star's object, which is what ActiveStars holds, uncovers the
        // slot.
        Image& star = b.Picture("Star", panel.transform(), {0.5f, 0.5f}, {x, 28}, {40, 40}, kGold, "star");
        progress.ActiveStars[static_cast<std::size_t>(i)] = &star.gameObject();
    }
    // The message shares the bar's centre in the same panel. The component is given the object
    // rather than the text, so it can switch the whole message on or off.
    progress.EndlessModeMessage = &b.Caption("EndlessMode", panel.transform(), {0.5f, 0.5f}, {0, 0},
                                             {560, 44}, "ENDLESS MODE", 32, true, b.accent)
                                       .gameObject();
    ui.ProgressPanel = &panel.gameObject();
}

// Interface version 3: a percentage label over a 775-unit bar at the bottom; shown at the first touch.
void BuildProgressUI3(Builder& b, Transform& root, Lumenrun::UIController& ui) {
    auto& panel = Widget(b.ctx, "ProgressPanel", root, {0.5f, 0}, {0, 70}, {800, 80});
    auto& progress = panel.gameObject().AddComponent<Lumenrun::UILevelProgressUI3>();
    progress.PercentsLabel =
        &b.Caption("Percents", panel.transform(), {0.5f, 0.5f}, {0, 20}, {800, 40}, "", 30, true, kWhiteSoft);
    auto& bar = Widget(b.ctx, "Bar", panel.transform(), {0.5f, 0.5f}, {0, -18}, {775, 12});
    auto& track = bar.gameObject().AddComponent<Image>();
    track.sprite = b.art("progress_track");
    track.Type = Engine::UI::ImageType::Sliced;
    track.color = {1, 1, 1, 0.2f};
    track.RaycastTarget = false;
    // The fill starts with no width. Its anchor and pivot are both at the left, so a growing width
    // extends it to the right while the left end stays put; at 40 percent of the 775-unit bar it
    // would be 310 units wide. With a centred pivot it would spread both ways.
    auto& fill = Widget(b.ctx, "Fill", bar.transform(), {0, 0.5f}, {0, 0}, {0, 12});
    fill.Pivot = {0, 0.5f};
    auto& fillImage = fill.gameObject().AddComponent<Image>();
    fillImage.sprite = b.art("progress_fill");
    fillImage.Type = Engine::UI::ImageType::Sliced;
    fillImage.color = b.accent;
    fillImage.RaycastTarget = false;
    progress.FillRect = &fill;
    ui.ProgressPanel = &panel.gameObject();
    // Hidden from the start; the UIController holds the panel through ProgressPanel, set just
    // above, and can still reach it while it is inactive.
    panel.gameObject().SetActive(false);
}

// The component sits on the same object as the text it drives. The end colour is magenta with zero
// alpha, so moving from the start colour to it changes the hue and fades the word out at once. The
// word list begins with an empty string, so index 0 shows nothing and "NICE!" is index 1.
void BuildMotivation(Builder& b, Transform& root) {
    auto& text = b.Caption("Motivation", root, {0.5f, 0.5f}, {0, 150}, {800, 80}, "", 56, true, kCyan);
    auto& motivation = text.gameObject().AddComponent<Lumenrun::MotivationController>();
    motivation.MotivationStringsText = &text;
    motivation.StartColor = kCyan;
    motivation.EndColor = Faded(kMagenta, 0.0f);
    motivation.MotivationStrings = {"",         "NICE!",        "GREAT!",    "AWESOME!",
                                    "PERFECT!", "UNSTOPPABLE!", "LEGENDARY!"};
}

// Builds the timed offer to continue a run. Its component lives on the panel itself, and both
// buttons call that component, which makes the decision; nothing here touches the game directly.
Lumenrun::UISecondChance& BuildSecondChance(Builder& b, Transform& root) {
    RectTransform& rect = b.Panel("SecondChance", root, {0.5f, 0.5f}, {0, 0}, {640, 560});
    auto& screen = rect.gameObject().AddComponent<Lumenrun::UISecondChance>();
    Transform& p = rect.transform();
    b.Caption("Title", p, {0.5f, 1}, {0, -60}, {600, 60}, "SECOND CHANCE?", 48, true, kCyan);
    b.Picture("RingTrack", p, {0.5f, 0.5f}, {0, 50}, {220, 220}, {1, 1, 1, 0.15f}, "ring");
    // Lies exactly over the faint ring track, so the part of the timer that is no longer filled
    // shows the track beneath. The fill is radial and starts at the top, which lets the component
    // display remaining time as a fraction of the circle.
    Image& ring = b.Picture("Timer", p, {0.5f, 0.5f}, {0, 50}, {220, 220}, kMagenta, "ring");
    ring.Type = Engine::UI::ImageType::Filled;
    ring.Method = Engine::UI::FillMethod::Radial360;
    ring.Origin = static_cast<int>(Engine::UI::FillOrigin::RadialTop);
    screen.TimerImage = &ring;
    screen.TextTimer = &b.Caption("TextTimer", p, {0.5f, 0.5f}, {0, 50}, {200, 100}, "", 80, true);
    b.Press(
        "ButtonContinue", p, {0.5f, 0.5f}, {0, -135}, {420, 84}, "CONTINUE", "video", kCyan,
        [&screen] { screen.OnClickContinue(); }, 32);
    auto& cancel = b.Press(
        "ButtonCancel", p, {0.5f, 0.5f}, {0, -225}, {300, 56}, "NO, THANKS", "", Faded(kPanel, 1),
        [&screen] { screen.OnClickCancel(); }, 24);
    // Cancel is handed over as an object separate from the panel, so the component can show or
    // hide it independently of the continue button.
    screen.ButtonCancel = &cancel.gameObject();
    rect.gameObject().SetActive(false);
    return screen;
}

// Builds the result screen as two columns centred at x = -250 and x = 250 of a 1040-unit panel.
// Actions that belong to the result, the doubled orbs and the next song, go to UIFinishScreen;
// restart, menu and share go to the UIController, as the pause panel's restart and menu do.
Lumenrun::UIFinishScreen& BuildFinish(Builder& b, Transform& root, Lumenrun::UIController& ui) {
    RectTransform& rect = b.Panel("FinishPanel", root, {0.5f, 0.5f}, {0, 0}, {1040, 640});
    Transform& p = rect.transform();
    auto& finish = rect.gameObject().AddComponent<Lumenrun::UIFinishScreen>();
    // Left column: the run.
    finish.TextTrackName = &b.Caption("TrackName", p, {0.5f, 1}, {-250, -60}, {480, 50}, "", 38, true);
    finish.TextArtist =
        &b.Caption("Artist", p, {0.5f, 1}, {-250, -100}, {480, 32}, "", 24, false, kWhiteSoft);
    for (int i = 0; i < 3; ++i) {
        // The stars stand at x = -350, -250 and -150, with the middle one 12 units higher to form
        // a shallow arch. As on the progress bar, each gold star covers an empty slot, and its
        // object is what gets switched.
        const float x = -250.0f + static_cast<float>(i - 1) * 100.0f;
        const float y = i == 1 ? 150.0f : 138.0f;
        b.Picture("StarSlot", p, {0.5f, 0.5f}, {x, y}, {84, 84}, {1, 1, 1, 0.35f}, "star_empty");
        finish.Stars[static_cast<std::size_t>(i)] =
            &b.Picture("Star", p, {0.5f, 0.5f}, {x, y}, {84, 84}, kGold, "star").gameObject();
    }
    b.Caption("ScoreHeading", p, {0.5f, 0.5f}, {-250, 72}, {400, 30}, "SCORE", 24, false, kWhiteSoft);
    finish.TextScore = &b.Caption("TextScore", p, {0.5f, 0.5f}, {-250, 22}, {480, 80}, "0", 76, true);
    b.Picture("OrbIcon", p, {0.5f, 0.5f}, {-430, -68}, {44, 44}, {1, 1, 1, 1}, "orb");
    finish.TextOrbs = &b.Caption("TextOrbs", p, {0.5f, 0.5f}, {-330, -68}, {140, 60}, "+0", 42, true, kCyan);
    finish.TextOrbs->Alignment = Engine::UI::TextAnchor::MiddleLeft;
    // The button is wrapped in a panel of the same size; the component switches the wrapper, and
    // scripts find the button by the path through it.
    auto& doubleRect = Widget(b.ctx, "PanelDoubleOrbs", p, {0.5f, 0.5f}, {-145, -68}, {200, 64});
    b.Press(
        "ButtonDoubleOrbs", doubleRect.transform(), {0.5f, 0.5f}, {0, 0}, {200, 64}, "x2", "video", kMagenta,
        [&finish] { finish.OnClickDoubleOrbs(); }, 32);
    finish.PanelDoubleOrbs = &doubleRect.gameObject();
    // Bottom of the left column: play again, menu, share, each with its word under it.
    const Color secondary = Faded(b.accent, 0.75f);
    struct Action {
        const char* name;
        const char* icon;
        const char* word;
        std::function<void()> onClick;
    };
    // The table is local and const, so Press receives a copy of each callback and the buttons do
    // not depend on the table after this function returns. The callbacks hold a reference to the
    // UIController on the canvas.
    const Action actions[] = {
        {"ButtonRestart", "restart", "AGAIN", [&ui] { ui.OnClickRestart(); }},
        {"ButtonMenu", "menu", "MENU", [&ui] { ui.OnClickMenu(); }},
        {"ButtonShare", "share", "SHARE", [&ui] { ui.OnClickShare(); }},
    };
    for (int i = 0; i < 3; ++i) {
        // Centres the three buttons at x = -390, -250 and -110. They pass an empty text, so Press
        // centres the icon, and the word goes in a separate caption 58 units lower.
        const float x = -250.0f + static_cast<float>(i - 1) * 140.0f;
        const Action& a = actions[i];
        b.Press(a.name, p, {0.5f, 0.5f}, {x, -180}, {110, 72}, "", a.icon, secondary, a.onClick);
        b.Caption("Word", p, {0.5f, 0.5f}, {x, -238}, {130, 30}, a.word, 20, true, Faded(kWhiteSoft, 0.6f));
    }
    // Right column: what to play next.
    b.Picture("Divider", p, {0.5f, 0.5f}, {0, 0}, {2, 540}, {1, 1, 1, 0.12f});
    auto& next = b.Press(
        "ButtonNext", p, {0.5f, 1}, {250, -90}, {440, 90}, "NEXT SONG", "next", b.accent,
        [&finish] { finish.OnClickNext(); }, 32);
    finish.ButtonNext = &next.gameObject();
    auto& offers = Widget(b.ctx, "Offers", p, {0.5f, 1}, {250, -330}, {460, 300});
    b.Caption("OffersHeading", offers.transform(), {0.5f, 1}, {0, -20}, {440, 34}, "MORE SONGS", 24, false,
              kWhiteSoft);
    // Two empty slots for song offers; they have a place and a size but no content here, and the
    // finish screen gets their transforms as parents. Their centres are 95 units apart at a height
    // of 79, which leaves a gap of 16.
    auto& first = Widget(b.ctx, "TrackOfferFirst", offers.transform(), {0.5f, 1}, {0, -100}, {460, 79});
    auto& second = Widget(b.ctx, "TrackOfferSecond", offers.transform(), {0.5f, 1}, {0, -195}, {460, 79});
    finish.OffersPanel = &offers.gameObject();
    finish.TrackOfferFirstSlot = &first.transform();
    finish.TrackOfferSecondSlot = &second.transform();
    rect.gameObject().SetActive(false);
    return finish;
}

// The UIPause component goes on the canvas root and not on the pause panel, because the panel is
// switched off below while the pause button still has to reach a live component.
Lumenrun::UIPause& BuildPause(Builder& b, Transform& root, Lumenrun::UIController& ui,
                              Lumenrun::GameController& game) {
    auto& pause = root.gameObject().AddComponent<Lumenrun::UIPause>();
    pause.controller = &game;
    pause.OnMenu = [&ui] { ui.OnClickMenu(); };
    auto& pauseButton = b.Press("ButtonPause", root, {0, 1}, {70, -60}, {80, 72}, "", "pause",
                                Faded(kPanel, 0.8f), [&pause] { pause.PauseRun(); });
    // Esc and the controller's Start pause; the arrows steer during the run, not the focus.
    pauseButton.Focusable = false;
    pause.PauseButton = &pauseButton.gameObject();

    auto& panelRect = b.ctx.CreateGameObject("PausePanel", &root).AddComponent<RectTransform>();
    panelRect.Stretch();
    // The backdrop is a button that does nothing: while paused, no touch reaches the lane.
    auto& backdrop = panelRect.gameObject().AddComponent<Image>();
    backdrop.color = {0.02f, 0.0f, 0.08f, 0.72f};
    // The button takes the touch through the backdrop image and has no listener. The panel's own
    // buttons are created later and lie above it, so they still receive their presses.
    auto& blocker = panelRect.gameObject().AddComponent<Engine::UI::Button>();
    blocker.TargetGraphic = &backdrop;
    // A white tint is neutral, so touching the backdrop gives no pressed look.
    blocker.PressedTint = {1, 1, 1, 1};
    Transform& p = panelRect.transform();
    pause.TextCountIn =
        &b.Caption("CountIn", p, {0.5f, 0.5f}, {0, 150}, {600, 140}, "PAUSED", 96, true, kCyan);
    // The resume, restart and menu buttons share one parent apart from the big caption, so the
    // component can hide them together and keep the caption for the count-in.
    auto& buttons = Widget(b.ctx, "Buttons", p, {0.5f, 0.5f}, {0, -40}, {420, 260});
    b.Press(
        "ButtonResume", buttons.transform(), {0.5f, 0.5f}, {0, 80}, {380, 80}, "RESUME", "play", kCyan,
        [&pause] { pause.OnClickResume(); }, 32);
    b.Press("ButtonPauseRestart", buttons.transform(), {0.5f, 0.5f}, {0, -10}, {380, 70}, "RESTART",
            "restart", Faded(kPanel, 1), [&ui] { ui.OnClickRestart(); });
    b.Press("ButtonPauseMenu", buttons.transform(), {0.5f, 0.5f}, {0, -95}, {380, 70}, "MENU", "menu",
            Faded(kPanel, 1), [&ui] { ui.OnClickMenu(); });
    pause.PausePanel = &panelRect.gameObject();
    pause.PauseButtons = &buttons.gameObject();
    panelRect.gameObject().SetActive(false);
    return pause;
}

// Like UIPause, the component sits on the root, since its button starts switched off and has to be
// enabled from elsewhere.
void BuildGodMode(Builder& b, Transform& root, Lumenrun::GameController& game) {
    auto& god = root.gameObject().AddComponent<Lumenrun::UIGodMode>();
    god.controller = &game;
    auto& button = b.Press("ButtonGodMode", root, {0, 0.5f}, {70, 0}, {100, 100}, "", "",
                           Faded(kMagenta, 0.8f), [&god] { god.OnClick(); });
    button.Focusable = false;  // a touch control beside the lane, not a screen's choice
    // Press got an empty text and so made no label. This one is created by hand because the
    // component needs a pointer to change its wording.
    god.Label = &b.Caption("Label", button.transform(), {0.5f, 0.5f}, {0, 0}, {100, 100}, "", 26, true);
    god.Button = &button.gameObject();
    button.gameObject().SetActive(false);
}

}  // namespace

PlayHud CreatePlayHud(Engine::Context& ctx, Lumenrun::GameController& controller) {
    using namespace Engine::UI;
    Lumenrun::Session& session = Lumenrun::Session::Instance();
    // The accent is fixed for the whole HUD when it is built: magenta for interface version 2,
    // cyan for versions 1 and 3. A later change of version does not recolour an existing HUD.
    Builder b{ctx, Art(ctx), session.IsUI2() ? kMagenta : kCyan};
    auto& canvasObject = ctx.CreateGameObject(HudCanvasName);
    auto& canvas = canvasObject.AddComponent<Canvas>();
    // Positions and sizes in this HUD are given in units of a 1280 by 720 reference screen.
    canvas.ReferenceResolution = {1280, 720};
    canvas.SortingOrder = kSortingOrder;
    canvasObject.AddComponent<RectTransform>();
    Transform& root = canvasObject.transform();
    // Created before any part, because the build functions store their panels in it and their
    // buttons capture a reference to it.
    auto& ui = canvasObject.AddComponent<Lumenrun::UIController>();

    // Drawn first, under everything: the dimming and the loading cover.
    Image& fade = b.Stretched("FadeScreen", root, {0.02f, 0.0f, 0.07f, 0.0f});
    ui.FadeScreen = &fade;
    BuildScore(b, root, ui);
    if (session.IsUI3())
        BuildProgressUI3(b, root, ui);
    else
        BuildProgress(b, root, ui);
    BuildMotivation(b, root);
    BuildGodMode(b, root, controller);
    // The result holds plain pointers to components on the canvas's objects; it owns nothing, and
    // the pointers are valid as long as those objects exist.
    PlayHud hud;
    hud.controller = &ui;
    hud.secondChance = &BuildSecondChance(b, root);
    ui.SecondChanceScreen = hud.secondChance;
    hud.finish = &BuildFinish(b, root, ui);
    ui.FinishPanel = &hud.finish->gameObject();
    hud.pause = &BuildPause(b, root, ui, controller);

    // Opaque, and created after the score, the progress and the panels, so it covers them until it
    // is switched off. Moving it up beside the fade would let the HUD show through during loading.
    Image& loading = b.Stretched("LoadingScreen", root, {0.02f, 0.0f, 0.07f, 1.0f});
    b.Caption("Label", loading.transform(), {0.5f, 0.5f}, {0, 0}, {600, 80}, "LOADING", 44, true, kWhiteSoft);
    ui.LoadingScreen = &loading.gameObject();
    // Near the top, over whatever panel is shown.
    Lumenrun::BuildToast(ctx, root, b.art("button"), true, 44);
    return hud;
}

}  // namespace Glowdash::App
