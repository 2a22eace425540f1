/*
 * Counts landings in a row that are perfect and, at multiples of the period, hands one praise
 * string to Show, which sets the label to its start look and tweens it. The count is a single
 * field that a landing which is not perfect sets back to zero. Both tween handles are kept so that
 * the next text can stop them.
 */
#include "presentation/MotivationController.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

void MotivationController::Awake() {
    if (Period < 1)
        Engine::Log::Error("MotivationController: Period " + std::to_string(Period) +
                           " is below 1; 1 is used");
}

void MotivationController::OnEnable() {
    ReceiverComponentOf::OnEnable();
    if (MotivationStringsText != nullptr) MotivationStringsText->SetText("");
}

void MotivationController::HandleSignal(const SignalPerfectLine& signal) {
    if (!signal.IsPerfect) {
        perfectCounter = 0;
        return;
    }
    ++perfectCounter;
    // Being at least 1, this keeps the division and the remainder below from dividing by zero.
    const int32_t period = EffectivePeriod();
    const int32_t q = perfectCounter / period;
    // With a period of 5 and three strings, streak 5 shows string 1 and streak 10 string 2; streak
    // 15 gives q = 3, which is past the end.
    if (perfectCounter % period == 0 && q < static_cast<int32_t>(MotivationStrings.size()))
        Show(MotivationStrings[static_cast<std::size_t>(q)]);
}

void MotivationController::HandleSignal(const SignalOnTube& /*signal*/) {}

void MotivationController::Show(const std::string& text) {
    if (MotivationStringsText == nullptr) return;
    Engine::UI::Text& label = *MotivationStringsText;
    scaleTween.Kill();
    colorTween.Kill();
    Engine::Transform& rect = label.transform();
    const float s = MotivationStringsStartScale;
    rect.SetLocalScale({s, s, s});
    label.color = StartColor;
    label.SetText(text);
    Engine::TweenManager& tweens = GetContext().Tweens();
    scaleTween = tweens.Scale(rect, MotivationStringsEndScale, MotivationStringsDuration);
    colorTween = tweens.ColorTo(label, EndColor, MotivationStringsDuration)
                     .SetTarget(&label.gameObject())
                     .OnComplete([&label] { label.SetText(""); });
}

}  // namespace Lumenrun
