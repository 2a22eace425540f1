// The one-line toast of a scene: shows every SignalShowToast sent in the game, one at a time.
//
// - Enabled: on the signal bus, the message emptied. Disabled: off the bus.
// - SignalShowToast: logs "SignalShowToast"; while a toast is shown (`IsBusy`) the message is
//   dropped (toasts are not queued). Otherwise the message is set and one sequence runs on the
//   toast's own rectangle: anchored X to `XMove` over `MoveDurationSeconds`, a pause of the
//   signal's `DurationSeconds`, anchored X back to 0 over `MoveDurationSeconds`; at its end the
//   toast is free again. The scene places anchored X 0 outside the visible area.
// - The sequence runs on real time, so a toast also leaves while the game is paused.
#pragma once

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Tween.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class UIToast : public ReceiverComponentOf<SignalShowToast> {
public:
    float XMove = 850.0f;
    float MoveDurationSeconds = 0.5f;
    Engine::UI::Text* MessageText = nullptr;

    bool IsBusy() const { return isBusy; }

    void HandleSignal(const SignalShowToast& signal) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isBusy = false;
    Engine::TweenHandle sequence;
};

}  // namespace Lumenrun
