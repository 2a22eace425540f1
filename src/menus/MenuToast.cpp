/*
 * Runs each accepted message as a countdown: the signal sets the time left and shows the panel,
 * and the updates subtract unscaled time until none is left and hide it.
 */
#include "menus/MenuToast.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

void MenuToast::HandleSignal(const SignalShowToast& signal) {
    Engine::Log::Info("SignalShowToast");
    if (IsBusy()) return;
    // A duration of zero would leave the panel up, because Update returns before it hides
    // anything.
    left_ = signal.DurationSeconds > 0 ? signal.DurationSeconds : SignalShowToast::DefaultDurationSeconds;
    if (MessageText != nullptr) MessageText->SetText(signal.Message);
    if (Panel != nullptr) Panel->SetActive(true);
}

void MenuToast::Update() {
    if (left_ <= 0) return;
    left_ -= GetContext().GetTime().UnscaledDeltaTime();
    if (left_ <= 0 && Panel != nullptr) Panel->SetActive(false);
}

}  // namespace Lumenrun
