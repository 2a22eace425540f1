// Buttons: a press on the button's rectangle (pointer down and up over it, without a drag)
// calls the click listeners in the order they were added. While held, the target graphic is
// tinted by `PressedTint`; a button that is not interactable (or under a CanvasGroup that is not)
// ignores presses and shows `DisabledTint`. `Press()` is the keyboard's and controller's click
// (the focused button, UI::FocusNavigator): the same listeners, under the same conditions. A button
// with `Focusable` false is skipped by the focus (one the keys have another way to, or a touch-only
// control).
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/ui/Graphic.hpp"

namespace Engine::UI {

class ButtonClickedEvent {
public:
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }
    // A listener added during the call is called from the next click on.
    void Invoke() {
        auto copy = listeners_;
        for (auto& l : copy) l();
    }

private:
    std::vector<std::function<void()>> listeners_;
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    ButtonClickedEvent onClick;
    Graphic* TargetGraphic = nullptr;  // none: the object's first graphic
    Color PressedTint{0.78f, 0.78f, 0.78f, 1};
    Color DisabledTint{0.6f, 0.6f, 0.6f, 0.5f};
    bool Focusable = true;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Interactable here and in every CanvasGroup above.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    // Clicks the button as a pointer would (nothing when disabled or not interactable).
    void Press();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void ApplyTint();
    Graphic* Target() const;

    bool interactable_ = true;
    bool pressed_ = false;
    bool tinted_ = false;
    Color restColor_{1, 1, 1, 1};
};

}  // namespace Engine::UI
