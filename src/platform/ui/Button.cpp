/*
 * Keeps a button's pressed state and tint in step: whatever changes the state then calls
 * ApplyTint, which colours the target from its saved rest colour. Pointer clicks and Press reach
 * the listeners through the same checks.
 */
#include "platform/ui/Button.hpp"

namespace Engine::UI {

Graphic* Button::Target() const {
    return TargetGraphic != nullptr ? TargetGraphic : GetComponent<Graphic>();
}

void Button::Awake() {
    ApplyTint();
}

void Button::OnDisable() {
    pressed_ = false;
    ApplyTint();
}

void Button::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable) pressed_ = false;
    ApplyTint();
}

bool Button::IsInteractable() const {
    if (!interactable_) return false;
    for (const Transform* t = &transform(); t != nullptr; t = t->Parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>();
            g != nullptr && g->IsActiveAndEnabled() && !g->Interactable)
            return false;
    return true;
}

void Button::ApplyTint() {
    Graphic* g = Target();
    if (g == nullptr) return;
    // Restores the rest colour first so tints do not pile up: red 1 tinted by 0.78 stays 0.78 on a
    // second call, not 0.61.
    if (tinted_) g->color = restColor_;
    // While untinted, the graphic's present colour becomes the rest colour, so outside changes are
    // kept.
    restColor_ = g->color;
    tinted_ = false;
    Color tint{1, 1, 1, 1};
    if (!IsInteractable())
        tint = DisabledTint;
    else if (pressed_)
        tint = PressedTint;
    else
        return;
    g->color = {restColor_.r * tint.r, restColor_.g * tint.g, restColor_.b * tint.b, restColor_.a * tint.a};
    tinted_ = true;
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace Engine::UI
