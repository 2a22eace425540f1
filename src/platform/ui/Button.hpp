// Buttons: a press on the button's rectangle (pointer down and up over it, without a drag)
// calls the click listeners in the order they were added. While held, the target graphic is
// tinted by `PressedTint`; a button that is not interactable (or under a CanvasGroup that is not)
// ignores presses and shows `DisabledTint`.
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

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Interactable here and in every CanvasGroup above.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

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
