/*
 * Writes the score and multiplier texts and gives both their pulse through one shared tween
 * sequence; a text that is not set is skipped together with its pulse.
 */
#include "presentation/UIScorePanel.hpp"

#include <string>

#include "platform/engine/Context.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

void UIScorePanel::UpdateScore(int64_t score) {
    if (TextScore == nullptr) return;
    TextScore->SetText(std::to_string(score));
    IncrementScale(TextScore->transform(), AddScoreScale);
}

void UIScorePanel::UpdateMultiplier(int32_t multiplier) {
    if (TextMultiplier == nullptr) return;
    if (multiplier == 1) {
        TextMultiplier->SetText("");
        return;
    }
    TextMultiplier->SetText("x" + std::to_string(multiplier));
    IncrementScale(TextMultiplier->transform(), ChangeMultiplierScale);
}

void UIScorePanel::ClearState() {
    if (TextScore != nullptr) TextScore->SetText("");
    if (TextMultiplier != nullptr) TextMultiplier->SetText("");
}

void UIScorePanel::IncrementScale(Engine::Transform& rect, Engine::Vector3 scale) {
    Engine::TweenManager& tweens = GetContext().Tweens();
    const double half = static_cast<double>(ScaleDuration) * 0.5;
    // Appended tweens run one after the other. With the default duration of 1, the score grows to
    // 1.2 in half a second and shrinks in the next half. The end scale is fixed at 1, whatever
    // scale the text had before.
    tweens.Sequence()
        .Append(tweens.Scale(rect, scale, half))
        .Append(tweens.Scale(rect, Engine::Vector3{1, 1, 1}, half))
        .SetTarget(&rect.gameObject());
}

}  // namespace Lumenrun
