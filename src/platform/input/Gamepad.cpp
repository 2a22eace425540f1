/*
 * Turns SDL's controller events into the engine's raw input events and owns the handles of the
 * controllers it opens. A device-added event puts the handle into `open_` under its instance id;
 * button and axis events pass only while their id is there, and a removal closes the handle and
 * erases it. The name tables at the top serve the conversions between text and enumeration values,
 * and the two switches map SDL's constants to the same enumerations. Nothing is translated unless
 * the constructor managed to start SDL's controller subsystem.
 */
#include "platform/input/Gamepad.hpp"

#include <SDL.h>

#include <array>
#include <cctype>
#include <string>

#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine {

namespace {

// The position in the table is the enumeration's value, so order and length must follow
// `PadButton`: "DPadUp" stands at index 11 and `PadButton::DPadUp` is 11. A button inserted in one
// place only would shift every name after it.
constexpr std::array<std::string_view, 15> kButtonNames{
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Guide",
    "Start",
    "LeftStick",
    "RightStick",
    "LeftShoulder",
    "RightShoulder",
    "DPadUp",
    "DPadDown",
    "DPadLeft",
    "DPadRight",
};
// Indexed by `PadAxis` in the same way: "TriggerLeft" at index 4 is `PadAxis::TriggerLeft`.
constexpr std::array<std::string_view, 6> kAxisNames{"LeftX",  "LeftY",       "RightX",
                                                     "RightY", "TriggerLeft", "TriggerRight"};

// Compares without regard to case. The size check comes first because the loop indexes both views
// with one counter, and the casts to unsigned char are needed because `std::tolower` is undefined
// for negative values.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// SDL's buttons and axes in the order of the engine's enumerations.
PadButton FromSdlButton(int button) {
    // Buttons SDL knows beyond these, such as paddles or a touchpad, end in `Unknown`, which
    // `Translate` drops.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DPadRight;
        default:
            return PadButton::Unknown;
    }
}

PadAxis FromSdlAxis(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::TriggerLeft;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::TriggerRight;
        default:
            return PadAxis::Unknown;
    }
}

}  // namespace

// The index of the matching name is cast straight to the enumeration: "dpadup" matches index 11
// and gives `DPadUp`. An empty name matches nothing, as no table entry is empty.
PadButton PadButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < kButtonNames.size(); ++i)
        if (SameName(name, kButtonNames[i])) return static_cast<PadButton>(i);
    return PadButton::Unknown;
}

PadAxis PadAxisFromName(std::string_view name) {
    for (std::size_t i = 0; i < kAxisNames.size(); ++i)
        if (SameName(name, kAxisNames[i])) return static_cast<PadAxis>(i);
    return PadAxis::Unknown;
}

// The range check catches `Unknown` (-1) as well as values cast from outside the enumeration. The
// view refers to a string literal, so it stays valid for the whole run.
std::string_view PadButtonName(PadButton button) {
    const auto i = static_cast<int32_t>(button);
    return i >= 0 && i < static_cast<int32_t>(kButtonNames.size()) ? kButtonNames[static_cast<std::size_t>(i)]
                                                                   : std::string_view{};
}

// A failed start is not fatal: `started_` stays false, `Translate` then answers none to every
// event, and the destructor leaves the subsystem alone.
Gamepads::Gamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(std::string("game controllers unavailable: ") + SDL_GetError());
        return;
    }
    started_ = true;
    // Controllers already plugged in arrive as SDL_CONTROLLERDEVICEADDED events at the first poll.
}

// Handles are closed while the subsystem still runs, and the subsystem is quit only if this object
// started it, since SDL counts starts and quits.
Gamepads::~Gamepads() {
    for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
    open_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::string Gamepads::Name(int32_t id) const {
    const auto it = open_.find(id);
    if (it == open_.end()) return {};
    const char* name = SDL_GameControllerName(it->second);
    // SDL may have no name for a controller, and building a string from a null pointer is
    // undefined.
    return name != nullptr ? name : "";
}

std::optional<InputEvent> Gamepads::Translate(const SDL_Event& e) {
    if (!started_) return std::nullopt;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is the device index here; the events that follow carry the instance id.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (pad == nullptr) {
                Log::Warning(std::string("game controller not opened: ") + SDL_GetError());
                return std::nullopt;
            }
            // The instance id is the key because it stays with the controller while it is
            // connected, whereas a device index can shift as others come and go.
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (!open_.emplace(id, pad).second) {
                // SDL counts opens of the same controller, so this close only gives back the extra
                // one; the handle in the map stays usable.
                SDL_GameControllerClose(pad);  // already open (reported at start and as added)
                return std::nullopt;
            }
            Log::Info("Game controller connected: " + Name(id));
            return InputEvent::Pad(InputEvent::Kind::PadAdded, id);
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = open_.find(e.cdevice.which);
            if (it == open_.end()) return std::nullopt;
            SDL_GameControllerClose(it->second);
            open_.erase(it);
            Log::Info("Game controller disconnected");
            // The id is taken from the event because the iterator is no longer valid after the
            // erase.
            return InputEvent::Pad(InputEvent::Kind::PadRemoved, e.cdevice.which);
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // Events for a controller that failed to open or was already removed stop here.
            if (open_.count(e.cbutton.which) == 0) return std::nullopt;
            const PadButton button = FromSdlButton(e.cbutton.button);
            if (button == PadButton::Unknown) return std::nullopt;
            return InputEvent::Button(button, e.type == SDL_CONTROLLERBUTTONDOWN, e.cbutton.which);
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (open_.count(e.caxis.which) == 0) return std::nullopt;
            const PadAxis axis = FromSdlAxis(e.caxis.axis);
            if (axis == PadAxis::Unknown) return std::nullopt;
            // -32768 .. 32767 onto -1 .. 1.
            const float value = e.caxis.value < 0 ? static_cast<float>(e.caxis.value) / 32768.0f
                                                  : static_cast<float>(e.caxis.value) / 32767.0f;
            return InputEvent::Axis(axis, value, e.caxis.which);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace Engine
