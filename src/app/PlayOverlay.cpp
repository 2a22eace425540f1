/*
 * Shows a simple play overlay driven by signals: a loading text, the running score, a flash for
 * perfect lines and a result panel. CreatePlayOverlay builds all widgets once and stores them in a
 * PlayOverlay, whose handlers then change texts, colours and visibility. The figures are read from
 * the controller's current game session, not carried by the signals. At game over ShowResult fills
 * the panel and starts a short timer; when it ends, canReplay opens the way for Replay, which a
 * click on the panel or Space can trigger.
 */
#include "app/PlayOverlay.hpp"

#include <string>

#include "app/SceneFlow.hpp"
#include "app/Widgets.hpp"
#include "core/DataGameSession.hpp"
#include "core/Tools.hpp"
#include "gameplay/GameController.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Glowdash::App {

namespace {

using Engine::UI::RectTransform;
using Engine::UI::Text;

constexpr int kSortingOrder = 10;  // over the input surface's canvas
constexpr double kPerfectFadeSeconds = 0.45;
const Engine::Color kGold{1.0f, 0.82f, 0.3f, 1.0f};
const Engine::Color kUnlit{1.0f, 1.0f, 1.0f, 0.18f};

}  // namespace

void PlayOverlay::HandleSignal(const Lumenrun::SignalTrackLoaded& /*signal*/) {
    if (TextLoading != nullptr) TextLoading->gameObject().SetActive(false);
}

// The signal says whether the multiplier changed, while the numbers come from the session, so the
// session must be updated before the signal is sent. A multiplier of 4 is shown as "x4", and 1
// clears the text.
void PlayOverlay::HandleSignal(const Lumenrun::SignalAddScore& signal) {
    if (controller == nullptr || !controller->GameSession()) return;
    const Lumenrun::DataGameSession& run = *controller->GameSession();
    if (TextScore != nullptr) TextScore->SetText(std::to_string(run.Score));
    if (signal.IsChangedMultiplier && TextMultiplier != nullptr)
        TextMultiplier->SetText(run.Multiplier == 1 ? std::string() : "x" + std::to_string(run.Multiplier));
}

void PlayOverlay::HandleSignal(const Lumenrun::SignalPerfectLine& signal) {
    if (!signal.IsPerfect || TextPerfect == nullptr) return;
    Engine::TweenManager& tweens = GetContext().Tweens();
    // Ends a fade still running from the previous perfect line; otherwise it would keep lowering
    // the alpha of the new flash. KillTarget finds it because the fade below is tagged with the
    // same object.
    tweens.KillTarget(&TextPerfect->gameObject());
    TextPerfect->SetAlpha(1.0f);
    tweens.Fade(*TextPerfect, 0.0f, kPerfectFadeSeconds).SetTarget(&TextPerfect->gameObject());
}

void PlayOverlay::HandleSignal(const Lumenrun::SignalGame& signal) {
    if (signal.State == Lumenrun::GameState::GAMEOVER) ShowResult();
}

void PlayOverlay::HandleSignal(const Engine::KeyPressedSignal& signal) {
    if (signal.key == Engine::Key::Escape) {
        Engine::Log::Info("Back to the menu");
        BackToMenu(GetContext());
    } else if (signal.key == Engine::Key::Space) {
        // Safe to call during play as well, since Replay ignores the request until the result has
        // been on screen long enough.
        Replay();
    }
}

// Fills the result panel from the finished session, then shows it. Without a controller or a
// session it returns early, so the panel stays hidden and the replay timer does not start.
void PlayOverlay::ShowResult() {
    if (controller == nullptr || !controller->GameSession()) return;
    const Lumenrun::DataGameSession& run = *controller->GameSession();
    // Stars depend on how far into the song the run got, as a share of its full length, and not on
    // the score.
    litStars = Lumenrun::GameController::StarsFor(
        Common::Tools::Percent01(run.CurrentPlaybackPosition, run.CompleteAudioLength));
    // The title label holds the song's title and artist on two lines.
    const std::string& title = controller->TextTrackTitle;
    // For "Song\nArtist" the break is at index 4: the title is the first 4 characters and the
    // artist starts at index 5. Without a break find returns npos, so the whole string becomes the
    // title and the artist is left empty.
    const std::size_t lineBreak = title.find('\n');
    if (TextTitle != nullptr) TextTitle->SetText(title.substr(0, lineBreak));
    if (TextArtist != nullptr)
        TextArtist->SetText(lineBreak == std::string::npos ? std::string() : title.substr(lineBreak + 1));
    if (TextResultScore != nullptr) TextResultScore->SetText(std::to_string(run.Score));
    if (TextOrbs != nullptr) TextOrbs->SetText("ORBS +" + std::to_string(run.CollectedOrbsCount));
    // With litStars at 2, stars 0 and 1 turn gold and star 2 stays unlit.
    for (int32_t i = 0; i < StarCount; ++i)
        if (Stars[i] != nullptr) Stars[i]->color = i < litStars ? kGold : kUnlit;
    // The panel repeats the score in its own label, so the one used during play is hidden along
    // with the multiplier.
    if (TextScore != nullptr) TextScore->gameObject().SetActive(false);
    if (TextMultiplier != nullptr) TextMultiplier->gameObject().SetActive(false);
    if (ResultPanel != nullptr) ResultPanel->SetActive(true);
    Engine::Log::Info("Result: score " + std::to_string(run.Score) + ", stars " + std::to_string(litStars) +
                      ", orbs " + std::to_string(run.CollectedOrbsCount));
    // A finger still on the screen from the fall must not restart at once.
    Common::Tools::StartTimer(*this, ReplayDelaySeconds, [this] {
        // Enables the replay and raises the hint from its dim 0.35 alpha to full, so the player
        // sees when a click starts to count.
        canReplay = true;
        if (TextReplay != nullptr) TextReplay->SetAlpha(1.0f);
    });
}

void PlayOverlay::Replay() {
    if (!canReplay || replaying) return;
    // Stays set from here on, so a click and Space in quick succession request one reload, not
    // two.
    replaying = true;
    Engine::Context& context = GetContext();
    Engine::Log::Info("Play again: " + context.ActiveSceneName());
    context.LoadScene(context.ActiveSceneName());
}

// Creates the canvas, the component and the widgets, with positions in units of a 1280 by 720
// reference screen. The component is added first so that its fields can be filled and the button
// callbacks can refer to it.
PlayOverlay& CreatePlayOverlay(Engine::Context& ctx, Lumenrun::GameController& controller) {
    using namespace Engine::UI;
    auto& canvasObject = ctx.CreateGameObject("OverlayCanvas");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvas.SortingOrder = kSortingOrder;
    canvasObject.AddComponent<RectTransform>();
    Engine::Transform& root = canvasObject.transform();
    auto& overlay = canvasObject.AddComponent<PlayOverlay>();
    overlay.controller = &controller;

    overlay.TextLoading = &Label(ctx, "Loading", root, {0.5f, 0.5f}, {0, 0}, {500, 60}, "LOADING", 40, true);
    overlay.TextLoading->color = {1, 1, 1, 0.7f};
    overlay.TextScore = &Label(ctx, "Score", root, {0.5f, 1}, {0, -70}, {500, 90}, "", 72, true);
    overlay.TextMultiplier = &Label(ctx, "Multiplier", root, {0.5f, 1}, {0, -140}, {300, 50}, "", 40, true);
    overlay.TextMultiplier->color = kGold;
    overlay.TextPerfect = &Label(ctx, "Perfect", root, {0.5f, 1}, {0, -190}, {400, 40}, "PERFECT", 30);
    // The word is in place from the start but fully transparent; a flash changes just its alpha.
    overlay.TextPerfect->color = {kGold.r, kGold.g, kGold.b, 0.0f};

    // The result panel: a dimmed screen that takes the click, the run's figures on it.
    auto& panel = ctx.CreateGameObject("ResultPanel", &root);
    panel.AddComponent<RectTransform>().Stretch();
    // The image covers the whole screen and serves as the button's surface, so a click anywhere on
    // the panel that no widget above it takes asks for a replay.
    auto& dim = panel.AddComponent<Image>();
    dim.color = {0.02f, 0.0f, 0.06f, 0.78f};
    auto& button = panel.AddComponent<Button>();
    button.TargetGraphic = &dim;
    button.PressedTint = {1, 1, 1, 1};
    button.onClick.AddListener([&overlay] { overlay.Replay(); });
    overlay.ResultPanel = &panel;
    overlay.ButtonReplay = &button;
    Engine::Transform& p = panel.transform();

    overlay.TextTitle = &Label(ctx, "Title", p, {0.5f, 0.5f}, {0, 260}, {1000, 60}, "", 48, true);
    overlay.TextArtist = &Label(ctx, "Artist", p, {0.5f, 0.5f}, {0, 210}, {1000, 40}, "", 30);
    overlay.TextArtist->color = {1, 1, 1, 0.7f};
    auto& heading = Label(ctx, "ScoreHeading", p, {0.5f, 0.5f}, {0, 130}, {400, 40}, "SCORE", 28);
    heading.color = {1, 1, 1, 0.6f};
    overlay.TextResultScore = &Label(ctx, "ResultScore", p, {0.5f, 0.5f}, {0, 70}, {600, 100}, "0", 88, true);
    for (int32_t i = 0; i < PlayOverlay::StarCount; ++i) {
        // The stars are text glyphs centred at x = -110, 0 and 110. They start unlit and
        // ShowResult recolours them, so no second set of images is needed.
        auto& star =
            Widget(ctx, "Star", p, {0.5f, 0.5f}, {static_cast<float>(i - 1) * 110.0f, -40}, {90, 90});
        auto& text = star.gameObject().AddComponent<Text>("\u2605", 84);
        text.color = kUnlit;
        overlay.Stars[i] = &text;
    }
    overlay.TextOrbs = &Label(ctx, "Orbs", p, {0.5f, 0.5f}, {0, -130}, {400, 50}, "ORBS +0", 34);
    overlay.TextReplay =
        &Label(ctx, "Replay", p, {0.5f, 0.5f}, {0, -225}, {700, 50}, "click to play again", 36, true);
    overlay.TextReplay->SetAlpha(0.35f);
    auto& quit =
        Label(ctx, "QuitHint", p, {0.5f, 0.5f}, {0, -275}, {700, 40}, "Space: play again   Esc: menu", 24);
    quit.color = {1, 1, 1, 0.5f};
    // Back to the menu, top left of the panel.
    auto& menu = Widget(ctx, "ButtonMenu", p, {0, 1}, {120, -50}, {200, 60});
    auto& menuImage = menu.gameObject().AddComponent<Image>();
    menuImage.color = {1, 1, 1, 0.16f};
    auto& menuButton = menu.gameObject().AddComponent<Button>();
    menuButton.TargetGraphic = &menuImage;
    menuButton.onClick.AddListener([&ctx] { BackToMenu(ctx); });
    Label(ctx, "Label", menu.transform(), {0.5f, 0.5f}, {0, 0}, {200, 60}, "Menu", 28, true);
    // Hidden only after everything on it is built; ShowResult switches it on again.
    panel.SetActive(false);
    return overlay;
}

}  // namespace Glowdash::App
