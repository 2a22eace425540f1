// Pausing a run, as desktop players expect: Esc, the pause button, or the window losing focus or
// being minimised (the application paused) pauses the run while it is in play — the music and the
// game time stop (GameController::Pause) and `PausePanel` offers resume, restart and menu.
//
// - `OnClickResume()` (or Esc on the panel) hides the panel's buttons and counts in "3", "2", "1",
//   one a second of real time, then resumes; the game stays paused during the count, and the
//   panel keeps taking the pointer, so a stray touch steers nothing.
// - Esc while the run is not in play and not paused (before the first touch, on the finish
//   screen) goes back to the menu through `OnMenu`; during a fall or the second-chance offer it
//   does nothing.
// - A game controller: Start does what Esc does; B resumes a paused run and, like Esc, goes back
//   to the menu before or after the run (during the run it does nothing).
// - `PauseButton` is shown exactly while the run can be paused or is paused.
// - The count-in's tweens run on real time and end with this component.
#pragma once

#include <functional>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class GameController;

class UIPause : public ReceiverComponentOf<Engine::KeyPressedSignal, Engine::PadButtonSignal, SignalGame> {
public:
    static constexpr int32_t CountInSeconds = 3;

    GameController* controller = nullptr;
    Engine::GameObject* PausePanel = nullptr;
    // The panel's buttons (hidden during the count-in).
    Engine::GameObject* PauseButtons = nullptr;
    Engine::UI::Text* TextCountIn = nullptr;
    Engine::GameObject* PauseButton = nullptr;
    std::function<void()> OnMenu;

    bool IsPaused() const;
    bool IsCountingIn() const { return countingIn; }

    // Pauses a run in play; false when there is none to pause.
    bool PauseRun();
    void OnClickResume();

    void HandleSignal(const Engine::KeyPressedSignal& signal) override;
    void HandleSignal(const Engine::PadButtonSignal& signal) override;
    void HandleSignal(const SignalGame& signal) override;
    void OnApplicationPause(bool paused) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void CountIn(int32_t left);
    // Esc: resume, pause, or (with `pauses` false: only) back to the menu.
    void Back(bool pauses);

    bool countingIn = false;
    bool gameOver = false;
    Engine::TweenHandle countTween;
};

}  // namespace Lumenrun
