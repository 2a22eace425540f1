/*
 * Turns keys, pad buttons and application pauses into pause, resume or menu requests. The
 * controller owns the paused state, and this component keeps the panel and button in step with it.
 * Resuming goes through a countdown of chained delayed calls, and countingIn blocks a new pause or
 * a second countdown until it ends.
 */
#include "presentation/UIPause.hpp"

#include <string>

#include "gameplay/GameController.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

void UIPause::Awake() {
    if (PausePanel != nullptr) PausePanel->SetActive(false);
    if (PauseButton != nullptr) PauseButton->SetActive(false);
}

bool UIPause::IsPaused() const {
    return controller != nullptr && controller->IsPaused();
}

void UIPause::Update() {
    if (PauseButton == nullptr || controller == nullptr) return;
    const bool shown = controller->CanPause() || controller->IsPaused();
    if (PauseButton->ActiveSelf() != shown) PauseButton->SetActive(shown);
}

bool UIPause::PauseRun() {
    if (controller == nullptr || countingIn) return false;
    // The panel opens only after the controller has accepted the pause, so a refused request
    // leaves the screen as it was.
    if (!controller->Pause()) return false;
    if (PausePanel != nullptr) PausePanel->SetActive(true);
    // The previous count-in hid these buttons, so each pause has to show them again.
    if (PauseButtons != nullptr) PauseButtons->SetActive(true);
    if (TextCountIn != nullptr) TextCountIn->SetText("PAUSED");
    return true;
}

void UIPause::OnClickResume() {
    if (!IsPaused() || countingIn) return;
    countingIn = true;
    if (PauseButtons != nullptr) PauseButtons->SetActive(false);
    CountIn(CountInSeconds);
}

void UIPause::CountIn(int32_t left) {
    if (left <= 0) {
        countingIn = false;
        if (PausePanel != nullptr) PausePanel->SetActive(false);
        if (controller != nullptr) controller->Resume();
        return;
    }
    if (TextCountIn != nullptr) TextCountIn->SetText(std::to_string(left));
    // Game time stands still while paused, so the call must ignore the time scale to fire at all.
    // Each step replaces the handle, which therefore refers to the one pending call. From 3, the
    // run resumes after three calls, when left reaches 0.
    countTween = GetContext()
                     .Tweens()
                     .DelayedCall(1.0, [this, left] { CountIn(left - 1); })
                     .SetIgnoreTimeScale()
                     .SetTarget(&gameObject());
}

void UIPause::HandleSignal(const Engine::KeyPressedSignal& signal) {
    if (signal.key == Engine::Key::Escape) Back(true);
}

void UIPause::HandleSignal(const Engine::PadButtonSignal& signal) {
    if (!signal.down) return;
    if (signal.button == Engine::PadButton::Start) Back(true);
    if (signal.button == Engine::PadButton::B) Back(false);
}

void UIPause::Back(bool pauses) {
    // The controller stays paused during the count-in, so a press then also lands here, and
    // OnClickResume ignores it.
    if (IsPaused()) {
        OnClickResume();
        return;
    }
    if (controller != nullptr && controller->CanPause()) {
        if (pauses) PauseRun();
        return;
    }
    if (controller == nullptr) return;
    // Not in play: before the run, or after it; a fall or an offer under way keeps the scene.
    const bool before = !controller->IsWasPlaying();
    if ((before || gameOver) && OnMenu) OnMenu();
}

void UIPause::HandleSignal(const SignalGame& signal) {
    if (signal.State == GameState::GAMEOVER) gameOver = true;
}

void UIPause::OnApplicationPause(bool paused) {
    if (paused) PauseRun();
}

void UIPause::OnDisable() {
    ReceiverComponentOf::OnDisable();
    // Killing the pending call ends the whole chain. The flag must be cleared too, or PauseRun and
    // OnClickResume would keep refusing once the component is enabled again.
    countTween.Kill();
    countingIn = false;
}

}  // namespace Lumenrun
