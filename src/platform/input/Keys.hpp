// Keyboard keys as the engine names them. The window back-end translates its own key codes into
// these at the edge (`KeyFromSdlKeycode` in EventSystem.hpp), so game code compares only `Key`s.
// Keys the engine does not name arrive as `Key::Unknown`.
#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

// clang-format off
enum class Key : int32_t {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Return, Escape, Backspace, Tab, Delete,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Backquote,
};
// clang-format on

// The key named `name` as scripts and settings write it: "A" ... "Z", "0" ... "9", "Space",
// "Return" (or "Enter"), "Escape" (or "Esc"), "Backspace", "Tab", "Delete", "Left", "Right",
// "Up", "Down", "Home", "End", "PageUp", "PageDown", "LeftShift" ... "RightAlt", "F1" ... "F12",
// "Backquote";
// letters and names in any case. `Key::Unknown` for any other name.
Key KeyFromName(std::string_view name);

}  // namespace Engine
