// The play scene's HUD coordinator: switches the panels (loading cover, score, orbs, progress,
// second chance, finish, the dimming fade) on the game's signals and handles the share, restart
// and menu buttons.
//
// - Created: `LoadingScreen` shown, `FinishPanel` and `FadeScreen` hidden.
// - SignalTrackLoaded: the loading cover goes. SignalStartGame: under interface 3 the progress
//   panel shows. SignalAddScore: the score (and, when it changed, the multiplier) of
//   DataGameSession. SignalCollectable: the run's orbs in `TextBallsCounter`.
// - SignalSecondChance ASK: score, orbs and progress hidden, the second-chance screen shown, the
//   fade in, `StartThinking()`. CONTINUE: the panels back, the screen hidden, the fade out.
//   CANCEL: the score panel back, the screen hidden (the dimming stays for the finish).
// - SignalGame GAMEOVER: score and multiplier emptied, orbs and progress hidden, the fade in, the
//   finish panel shown.
// - `Fade(true)` shows `FadeScreen` and tweens its alpha to `FadeValue` over 0.6 s; `Fade(false)`
//   tweens it to 0 and hides it at the end. A new fade stops the one running, so a fade-out that
//   would finish after a new fade-in never hides that dimming.
// - `OnClickShare()`: EventButtonClick("share"), EventShare with the run's report (or the error
//   "share analytics is null"), the share text (ShareText: the score and song of Session, the
//   store address of the build settings) copied to the clipboard, a toast saying so, and the log
//   "Finish Sharing".
// - `OnClickRestart()`: EventButtonClick("restart") and the active scene loaded again.
// - `OnClickMenu()`: in a content-tool build the content tool's scene, without analytics; else
//   EventButtonClick("menu") and the menu scene of the interface version.
#pragma once

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Tween.hpp"

namespace Engine::UI {
class Image;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class UIScorePanel;
class UISecondChance;

class UIController : public ReceiverComponentOf<SignalGame, SignalAddScore, SignalCollectable,
                                                SignalTrackLoaded, SignalSecondChance, SignalStartGame> {
public:
    static constexpr double FadeSeconds = 0.6;

    Engine::UI::Image* FadeScreen = nullptr;
    float FadeValue = 0.65f;
    Engine::GameObject* FinishPanel = nullptr;
    Engine::GameObject* LoadingScreen = nullptr;
    UISecondChance* SecondChanceScreen = nullptr;
    Engine::GameObject* OrbsPanel = nullptr;
    Engine::UI::Text* TextBallsCounter = nullptr;
    Engine::GameObject* ProgressPanel = nullptr;
    UIScorePanel* ScorePanel = nullptr;

    void OnClickShare();
    void OnClickRestart();
    void OnClickMenu();
    void Fade(bool show);

    void HandleSignal(const SignalGame& signal) override;
    void HandleSignal(const SignalAddScore& signal) override;
    void HandleSignal(const SignalCollectable& signal) override;
    void HandleSignal(const SignalTrackLoaded& signal) override;
    void HandleSignal(const SignalSecondChance& signal) override;
    void HandleSignal(const SignalStartGame& signal) override;

protected:
    void Awake() override;

private:
    void SetActive(Engine::GameObject* object, bool active);
    void SetScorePanel(bool active);

    Engine::TweenHandle fadeTween;
    bool leaving = false;
};

}  // namespace Lumenrun
