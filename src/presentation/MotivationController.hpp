// Short praise texts that pop up after runs of perfect landings.
//
// - Enabled: on the signal bus, the text emptied. Disabled: off the bus.
// - SignalPerfectLine not perfect: the streak (`perfectCounter`) starts again. Perfect: the streak
//   grows; at every multiple of `Period` with q = streak / Period inside the list, text q of
//   `MotivationStrings` is shown (so entry 0 is never shown, and nothing once the list is used up
//   until the streak breaks).
// - Showing: the text's object at `MotivationStringsStartScale`, its colour `StartColor`, then over
//   `MotivationStringsDuration` a scale tween to `MotivationStringsEndScale` and a colour tween to
//   `EndColor`; when the colour tween completes the text is emptied. A new text stops the tweens of
//   the one before, so the earlier text's end cannot empty it.
// - A `Period` below 1 is a set-up error: it is logged once and 1 is used.
// - SignalOnTube is received and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Tween.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class MotivationController : public ReceiverComponentOf<SignalPerfectLine, SignalOnTube> {
public:
    Engine::UI::Text* MotivationStringsText = nullptr;
    float MotivationStringsStartScale = 0.0f;
    float MotivationStringsEndScale = 1.5f;
    float MotivationStringsDuration = 1.0f;
    Engine::Color StartColor{1, 1, 1, 1};
    Engine::Color EndColor{1, 1, 1, 1};
    int32_t Period = 5;
    std::vector<std::string> MotivationStrings;

    int32_t PerfectCounter() const { return perfectCounter; }
    // The Period in use (at least 1).
    int32_t EffectivePeriod() const { return Period >= 1 ? Period : 1; }

    void HandleSignal(const SignalPerfectLine& signal) override;
    void HandleSignal(const SignalOnTube& signal) override;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Show(const std::string& text);

    int32_t perfectCounter = 0;
    Engine::TweenHandle scaleTween;
    Engine::TweenHandle colorTween;
};

}  // namespace Lumenrun
