// Keyboard and controller focus over a screen's buttons: which button Enter would press, how the
// arrows and Tab move between them, and the ring that shows it.
//
// - Focusable: an active, enabled and interactable Button with `Focusable` set and at least one
//   click listener (a backdrop that only blocks touches has none), whose rectangle's centre a
//   pointer would reach (`RaycastAt` hits it or a child of it): buttons under a panel that covers
//   them are out of reach, so an open screen takes the focus for its own buttons.
// - Focus order (`Focusables`): top to bottom, then left to right, by the rectangles' centres
//   (centres within `RowTolerance` pixels of height count as one row).
// - `Move(Next/Previous)` steps along the order, wrapping (Tab, Shift+Tab). `Move(Up/Down/Left/
//   Right)` goes to the nearest button in that direction, measured between centres with the
//   sideways distance weighed twice (a button level with the focus, overlapping it sideways,
//   counts no sideways distance); with none that way and a scroll list (ListView) above the
//   focused button, it scrolls the list by one row and looks again. A move with no valid focus
//   focuses the first button. Each returns whether it did anything (false: no focusable buttons).
// - `Press()` presses the focused button (its click listeners run, as a click would); with no
//   valid focus it focuses the first button instead, so a press never answers a button the player
//   has not seen focused. False when there is nothing to focus.
// - The ring shows while the focus is valid and the last input was a key or a controller (a move
//   or press); a pointer going down (`PointerUsed`) hides it until the next key.
// A focus whose button has gone, is covered or is no longer focusable is invalid; it is checked
// at every call. One navigator per context (`Of`), kept in its services. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Math.hpp"

namespace Engine {
class Context;
class GameObject;
}  // namespace Engine

namespace Engine::UI {

class Button;

// The topmost raycast target under a screen point (window pixels, y down), or null: canvases by
// sorting order, then drawing order; a CanvasGroup with BlocksRaycasts false and the outside of a
// RectMask2D are skipped.
GameObject* RaycastAt(Context& context, Vector2 windowPosition);

enum class FocusMove { Next, Previous, Up, Down, Left, Right };

class FocusNavigator {
public:
    static constexpr float RowTolerance = 12.0f;
    Color RingColor{1.0f, 0.92f, 0.35f, 1.0f};
    float RingWidth = 4.0f;  // pixels
    float RingGap = 4.0f;    // pixels between the button's rectangle and the ring

    // The context's navigator, made at the first call.
    static FocusNavigator& Of(Context& context);
    // The context's navigator, or null when none has been made.
    static FocusNavigator* Find(Context& context);

    std::vector<Button*> Focusables(Context& context) const;
    // The focused button while the focus is valid, else null.
    Button* Focused(Context& context) const;
    // The focused button when the ring shows, else null.
    Button* Shown(Context& context) const;

    bool Move(Context& context, FocusMove move);
    bool Press(Context& context);
    void Focus(const Button& button);
    void PointerUsed() { visible_ = false; }
    bool RingVisible() const { return visible_; }

private:
    Button* FocusedIn(const std::vector<Button*>& focusables) const;
    bool MoveSpatially(Context& context, FocusMove move, const std::vector<Button*>& focusables,
                       Button& from);

    uint64_t focusedId_ = 0;  // object id of the focused button; 0: none
    bool visible_ = false;
};

}  // namespace Engine::UI
