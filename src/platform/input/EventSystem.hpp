// Input: raw events from SDL (or injected by tests and the headless runner) turned into the
// interface's pointer events, and the keyboard's state.
//
// - `Inject` queues a raw event; `Dispatch` (the host calls it once per frame, before the frame's
//   updates) handles the queued events in order.
// - Pointer down: the topmost raycast target under the pointer (canvases by sorting order, then
//   drawing order; a CanvasGroup with BlocksRaycasts false is skipped) is hit; the pointer-down
//   goes to the nearest IPointerDownHandler at or above it. Drag handlers are found the same way
//   at press time.
// - Moves while down: once the pointer has moved `DragThreshold` pixels from where it went down,
//   OnBeginDrag then OnDrag on every move; the click is then cancelled.
// - Up: OnPointerUp to the press object; OnEndDrag if dragging; otherwise OnPointerClick when the
//   pointer is still over the object that took the press (or one of its children).
// - Scroll: OnScroll to the nearest IScrollHandler under the pointer.
// - Raw positions are window pixels, y down (as SDL reports them); handlers get y up.
// - Keys arrive as the engine's `Key` (Keys.hpp), translated from SDL's key codes at the edge.
// - Keys: a key going down (not a repeat while held) is also sent as `KeyPressedSignal` on the
//   context's signal bus, so components can answer keys without reaching the window.
// - A key going up is sent as `KeyReleasedSignal` (so components can hold keys: a held arrow
//   repeats its step).
// - Focus: before a key or a controller's d-pad / A button is sent, the context's focus navigator
//   (UI::FocusNavigator, made at the first use) may take it to move the focus between the screen's
//   buttons or to press the focused one; a key it takes is not sent as `KeyPressedSignal`, a
//   button it takes not as `PadButtonSignal`. A pointer going down hides the focus ring.
// - Game controllers (raw events from `Gamepads`, Gamepad.hpp): buttons are sent as
//   `PadButtonSignal` (down and up), axes as `PadAxisSignal`, plugging and unplugging as
//   `PadConnectionSignal`.
// - Text: typed text (UTF-8, from SDL's text input) is sent as `TextInputSignal`. The window
//   turns SDL's text input on only while a `TextInputRequest` in the context's services asks
//   for it (a console that is open), so typing elsewhere yields keys only. While it asks, a key
//   going down is sent as `TextKeySignal` instead of `KeyPressedSignal`: the text receiver has
//   the keyboard, and the scene below does not see the keys typed into it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/PointerEvents.hpp"
#include "platform/input/Gamepad.hpp"
#include "platform/input/Keys.hpp"

union SDL_Event;

namespace Engine {

class Context;

// A key went down.
struct KeyPressedSignal {
    Key key = Key::Unknown;
};

// A key went up.
struct KeyReleasedSignal {
    Key key = Key::Unknown;
};

// A controller's button went down or up.
struct PadButtonSignal {
    PadButton button = PadButton::Unknown;
    bool down = false;
    int32_t device = -1;
};

// A controller's axis moved: -1 .. 1 (sticks), 0 .. 1 (triggers).
struct PadAxisSignal {
    PadAxis axis = PadAxis::Unknown;
    float value = 0;
    int32_t device = -1;
};

// A controller was plugged in or unplugged.
struct PadConnectionSignal {
    int32_t device = -1;
    bool connected = false;
};

// A key went down while text input is requested.
struct TextKeySignal {
    Key key = Key::Unknown;
};

// Text was typed (UTF-8).
struct TextInputSignal {
    std::string text;
};

// A service: while `active`, the window delivers typed text.
struct TextInputRequest {
    bool active = false;
};

struct InputEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        Scroll,
        KeyDown,
        KeyUp,
        Text,
        PadAdded,
        PadRemoved,
        PadButtonDown,
        PadButtonUp,
        PadAxis,
    };
    Kind kind = Kind::PointerDown;
    int32_t pointerId = -1;
    Vector2 position;  // window pixels, y down
    Vector2 scroll;    // wheel lines, y up
    Engine::Key key = Engine::Key::Unknown;
    std::string text;  // Text: what was typed
    PadButton padButton = PadButton::Unknown;
    Engine::PadAxis padAxis = Engine::PadAxis::Unknown;
    float value = 0;      // PadAxis
    int32_t device = -1;  // controller events: the controller

    static InputEvent Down(Vector2 p, int32_t id = -1) { return {Kind::PointerDown, id, p, {}, {}, {}}; }
    static InputEvent Move(Vector2 p, int32_t id = -1) { return {Kind::PointerMove, id, p, {}, {}, {}}; }
    static InputEvent Up(Vector2 p, int32_t id = -1) { return {Kind::PointerUp, id, p, {}, {}, {}}; }
    static InputEvent Wheel(Vector2 p, Vector2 lines) { return {Kind::Scroll, -1, p, lines, {}, {}}; }
    static InputEvent Key(Engine::Key key, bool down) {
        return {down ? Kind::KeyDown : Kind::KeyUp, -1, {}, {}, key, {}};
    }
    static InputEvent Text(std::string typed) { return {Kind::Text, -1, {}, {}, {}, std::move(typed)}; }
    static InputEvent Pad(Kind kind, int32_t device) {
        InputEvent e;
        e.kind = kind;
        e.device = device;
        return e;
    }
    static InputEvent Button(PadButton button, bool down, int32_t device = 0) {
        InputEvent e = Pad(down ? Kind::PadButtonDown : Kind::PadButtonUp, device);
        e.padButton = button;
        return e;
    }
    static InputEvent Axis(Engine::PadAxis axis, float value, int32_t device = 0) {
        InputEvent e = Pad(Kind::PadAxis, device);
        e.padAxis = axis;
        e.value = value;
        return e;
    }
};

// An SDL keycode as the engine's key; `Key::Unknown` for keys the engine does not name.
Key KeyFromSdlKeycode(int32_t keycode);

// An SDL event as a raw input event (mouse, touch scaled to the window, wheel, keys as `Key`s);
// none for other events and for keys the engine does not name.
std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& event, int windowWidth, int windowHeight,
                                            Vector2 mousePosition);

class EventSystem {
public:
    explicit EventSystem(Context& context) : context_(&context) {}

    float DragThreshold = 5;

    void Inject(const InputEvent& event) { queue_.push_back(event); }
    void Dispatch();

    // Keyboard: held now, and went down during the last Dispatch.
    bool KeyHeld(Key key) const { return held_.count(key) != 0; }
    bool KeyPressed(Key key) const { return pressed_.count(key) != 0; }

    // The topmost raycast target under a screen point (window pixels, y down), or null.
    GameObject* Raycast(Vector2 windowPosition) const;

private:
    struct Pointer {
        PointerEventData data;
        GameObject* hit = nullptr;
        uint64_t pressId = 0, dragId = 0, hitId = 0;  // object ids, to notice destroyed objects
        GameObject* dragTarget = nullptr;
    };
    void Handle(const InputEvent& e);
    // Offers a key (a controller button) to the focus navigator; true when it took it.
    bool Navigate(Key key);
    bool Navigate(PadButton button);
    GameObject* Alive(GameObject* o, uint64_t id) const;
    Vector2 ToEventSpace(Vector2 windowPosition) const;

    Context* context_;
    std::vector<InputEvent> queue_;
    std::map<int32_t, Pointer> pointers_;
    std::set<Key> held_, pressed_;
};

}  // namespace Engine
