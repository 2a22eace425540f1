#include "presentation/UIToast.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

void UIToast::OnEnable() {
    ReceiverComponentOf::OnEnable();
    if (MessageText != nullptr) MessageText->SetText("");
}

void UIToast::OnDisable() {
    ReceiverComponentOf::OnDisable();
    // A toast cut off by hiding does not keep the next one out.
    sequence.Kill();
    isBusy = false;
}

void UIToast::HandleSignal(const SignalShowToast& signal) {
    Engine::Log::Info("SignalShowToast");
    if (isBusy) return;
    auto* rect = gameObject().GetComponent<Engine::UI::RectTransform>();
    if (rect == nullptr) return;
    if (MessageText != nullptr) MessageText->SetText(signal.Message);
    isBusy = true;
    Engine::TweenManager& tweens = GetContext().Tweens();
    const auto getX = [rect] { return rect->GetAnchoredPosition().x; };
    const auto setX = [rect](float x) { rect->SetAnchoredPosition({x, rect->GetAnchoredPosition().y}); };
    sequence = tweens.Sequence()
                   .Append(tweens.Float(getX, setX, XMove, MoveDurationSeconds))
                   .AppendInterval(signal.DurationSeconds)
                   .Append(tweens.Float(getX, setX, 0.0f, MoveDurationSeconds))
                   .SetIgnoreTimeScale()
                   .SetTarget(&gameObject())
                   .OnComplete([this] { isBusy = false; });
}

}  // namespace Lumenrun
