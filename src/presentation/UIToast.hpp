// The one-line toast of a scene: shows every SignalShowToast sent in the game, one at a time.
//
// - Enabled: on the signal bus, the message emptied. Disabled: off the bus.
// - SignalShowToast: logs "SignalShowToast"; while a toast is shown (`IsBusy`) the message is
//   dropped (toasts are not queued). Otherwise the message is set and one sequence runs on the
//   toast's own rectangle: anchored X to `XMove` over `MoveDurationSeconds`, a pause of the
//   signal's `DurationSeconds`, anchored X back to 0 over `MoveDurationSeconds`; at its end the
//   toast is free again. The scene places anchored X 0 outside the visible area.
// - The sequence runs on real time, so a toast also leaves while the game is paused.
// - With `CentreInParent`, the slide ends where the toast's centre meets its parent's (taken when
//   the toast starts) instead of at `XMove`: for canvases whose width follows the window.
// `BuildToast` makes the game's toast (the menu's and the play scene's): a solid plate in a magenta
// frame (`frame`, nine-sliced) with one line of bold text ("Message"), 760 x 64 units, anchored at
// the top (`fromTop`) or bottom edge of `parent` with its centre `edgeOffset` units inside, waiting
// just off the left edge and sliding to the middle.
#pragma once

#include <memory>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Tween.hpp"

namespace Engine {
class Context;
class Transform;
}  // namespace Engine

namespace Engine::UI {
class Sprite;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class UIToast : public ReceiverComponentOf<SignalShowToast> {
public:
    float XMove = 850.0f;
    float MoveDurationSeconds = 0.5f;
    bool CentreInParent = false;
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

UIToast& BuildToast(Engine::Context& ctx, Engine::Transform& parent,
                    std::shared_ptr<Engine::UI::Sprite> frame, bool fromTop, float edgeOffset);

}  // namespace Lumenrun
