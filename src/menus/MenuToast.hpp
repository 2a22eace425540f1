// The menu's one-line toast: shows each `SignalShowToast` for its duration (real time), one at a
// time; a toast that arrives while one is shown is dropped.
#pragma once

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class MenuToast : public ReceiverComponentOf<SignalShowToast> {
public:
    // The shown panel (hidden between toasts) and its text.
    Engine::GameObject* Panel = nullptr;
    Engine::UI::Text* MessageText = nullptr;

    bool IsBusy() const { return left_ > 0; }
    void HandleSignal(const SignalShowToast& signal) override;

protected:
    void Update() override;

private:
    double left_ = 0;
};

}  // namespace Lumenrun
