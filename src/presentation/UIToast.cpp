/*
 * Shows a message by sliding a rectangle in from the left, holding it and sliding it back out.
 * BuildToast assembles the object tree and its component; HandleSignal then turns an accepted
 * signal into one tween sequence. The flag isBusy links the calls: HandleSignal sets it, and
 * either the sequence's completion or OnDisable clears it, so signals arriving in between are
 * dropped.
 */
#include "presentation/UIToast.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Widgets.hpp"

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
    // Leaves before isBusy is set: with no sequence started, nothing would clear the flag and
    // later toasts would be refused.
    if (rect == nullptr) return;
    if (MessageText != nullptr) MessageText->SetText(signal.Message);
    isBusy = true;
    Engine::TweenManager& tweens = GetContext().Tweens();
    float target = XMove;
    if (CentreInParent)
        if (const Engine::UI::RectTransform* parent = rect->ParentRect()) {
            // Anchored X is measured from the parent's left edge (both anchors there).
            const float width = rect->LocalRect().width;
            // Shifts from the parent's middle to the toast's pivot. With pivot x 1, parent width
            // 1920 and toast width 760 this gives 960 - (0.5 - 1) * 760 = 1340, so the toast spans
            // 580 to 1340, centred on 960.
            target = parent->LocalRect().width * 0.5f - (0.5f - rect->Pivot.x) * width;
        }
    const auto getX = [rect] { return rect->GetAnchoredPosition().x; };
    // Changes X and writes the current Y back, so the edge offset given in BuildToast survives the
    // slide.
    const auto setX = [rect](float x) { rect->SetAnchoredPosition({x, rect->GetAnchoredPosition().y}); };
    sequence = tweens.Sequence()
                   .Append(tweens.Float(getX, setX, target, MoveDurationSeconds))
                   .AppendInterval(signal.DurationSeconds)
                   .Append(tweens.Float(getX, setX, 0.0f, MoveDurationSeconds))
                   .SetIgnoreTimeScale()
                   .SetTarget(&gameObject())
                   .OnComplete([this] { isBusy = false; });
}

UIToast& BuildToast(Engine::Context& ctx, Engine::Transform& parent,
                    std::shared_ptr<Engine::UI::Sprite> frame, bool fromTop, float edgeOffset) {
    using Engine::UI::Image;
    using Engine::UI::RectTransform;
    // Anchored X 0 puts the toast just off the left edge (its right edge there).
    auto& rect = Engine::UI::Widget(ctx, "Toast", parent, {0, fromTop ? 1.0f : 0.0f},
                                    {0, fromTop ? -edgeOffset : edgeOffset}, {760, 64});
    rect.Pivot = {1, 0.5f};
    auto layer = [&](const char* name, Engine::Color color) -> Image& {
        auto& r = ctx.CreateGameObject(name, &rect.transform()).AddComponent<RectTransform>();
        r.Stretch();
        auto& image = r.gameObject().AddComponent<Image>();
        image.color = color;
        image.RaycastTarget = false;
        return image;
    };
    // The plate sits inside the frame's rounded corners.
    layer("Plate", {0.05f, 0.02f, 0.14f, 0.97f}).GetComponent<RectTransform>()->SizeDelta = {-20, -20};
    Image& border = layer("Frame", {1.0f, 0.35f, 0.85f, 0.9f});
    border.sprite = std::move(frame);
    // Tests border.sprite because frame has been moved from; a null sprite leaves the image type
    // and slice scale at their defaults.
    if (border.sprite != nullptr) {
        border.Type = Engine::UI::ImageType::Sliced;
        border.SliceScale = 0.6f;
    }
    auto& toast = rect.gameObject().AddComponent<UIToast>();
    toast.MessageText =
        &Engine::UI::Label(ctx, "Message", rect.transform(), {0.5f, 0.5f}, {0, 0}, {720, 56}, "", 26, true);
    toast.CentreInParent = true;
    return toast;
}

}  // namespace Lumenrun
