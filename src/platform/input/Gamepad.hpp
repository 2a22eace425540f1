// Game controllers as the engine names them, over SDL's game controller interface.
//
// - `PadButton` and `PadAxis` are the controller's buttons and axes in SDL's standard layout
//   (A at the bottom of the face buttons, B right of it); scripts and settings name them with
//   `PadButtonFromName` / `PadAxisFromName` ("A", "B", "X", "Y", "Back", "Guide", "Start",
//   "LeftStick", "RightStick", "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown", "DPadLeft",
//   "DPadRight"; "LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight"; any case).
// - Axis values are -1 .. 1 (sticks; y down as the controller reports it) or 0 .. 1 (triggers).
// - `Gamepads` opens every controller SDL reports (at start and when one is plugged in), closes
//   one that is unplugged, and turns SDL's controller events into raw input events (`PadAdded`,
//   `PadRemoved`, `PadButtonDown`/`Up`, `PadAxis`) for the event system. It starts SDL's game
//   controller subsystem itself and needs no window. One per process is enough; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for the type

namespace Engine {

struct InputEvent;

// clang-format off
enum class PadButton : int32_t {
    Unknown = -1,
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
};
enum class PadAxis : int32_t { Unknown = -1, LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
// clang-format on

PadButton PadButtonFromName(std::string_view name);
PadAxis PadAxisFromName(std::string_view name);
// The name `PadButtonFromName` reads ("A", "DPadLeft", ...); "" for Unknown.
std::string_view PadButtonName(PadButton button);

class Gamepads {
public:
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // False when SDL's controller subsystem could not start (logged once); then nothing is opened.
    bool Available() const { return started_; }
    // Controllers open now.
    std::size_t Count() const { return open_.size(); }
    // The name of an open controller (SDL's name for its model), "" when unknown.
    std::string Name(int32_t id) const;

    // A controller event as a raw input event, opening or closing controllers as they come and go;
    // none for other events (and for events of a controller that is not open).
    std::optional<InputEvent> Translate(const SDL_Event& event);

private:
    bool started_ = false;
    std::map<int32_t, _SDL_GameController*> open_;  // by joystick instance id
};

}  // namespace Engine
