// Game controllers through SDL's game controller interface, with SDL's virtual joystick standing in
// for a plugged-in controller (no window and no device needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/input/EventSystem.hpp"
#include "platform/input/Gamepad.hpp"

using namespace Engine;

namespace {

// Every raw input event the pending SDL events give.
std::vector<InputEvent> Pump(Gamepads& pads) {
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    std::vector<InputEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
        if (std::optional<InputEvent> in = pads.Translate(e)) out.push_back(*in);
    return out;
}

TEST(Gamepad, NamesOfButtonsAndAxesReadInAnyCase) {
    EXPECT_EQ(PadButtonFromName("a"), PadButton::A);
    EXPECT_EQ(PadButtonFromName("Start"), PadButton::Start);
    EXPECT_EQ(PadButtonFromName("dpadleft"), PadButton::DPadLeft);
    EXPECT_EQ(PadButtonFromName("RightShoulder"), PadButton::RightShoulder);
    EXPECT_EQ(PadButtonFromName("LeftX"), PadButton::Unknown);
    EXPECT_EQ(PadButtonFromName(""), PadButton::Unknown);
    EXPECT_EQ(PadAxisFromName("leftx"), PadAxis::LeftX);
    EXPECT_EQ(PadAxisFromName("TriggerRight"), PadAxis::TriggerRight);
    EXPECT_EQ(PadAxisFromName("A"), PadAxis::Unknown);
    EXPECT_EQ(PadButtonName(PadButton::DPadRight), "DPadRight");
    EXPECT_EQ(PadButtonName(PadButton::Unknown), "");
}

// A controller plugged in while events are being read is opened, its buttons and stick arrive as
// the engine's events, and unplugging it closes it; a second plug-in works the same.
TEST(Gamepad, AControllerPluggedInLaterIsOpenedReadAndClosedWhenUnplugged) {
    Gamepads pads;
    ASSERT_TRUE(pads.Available());
    Pump(pads);  // whatever was there before
    const std::size_t before = pads.Count();

    for (int plug = 0; plug < 2; ++plug) {
        SCOPED_TRACE(plug);
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        std::vector<InputEvent> got = Pump(pads);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, InputEvent::Kind::PadAdded);
        const int32_t id = got[0].device;
        EXPECT_EQ(pads.Count(), before + 1);

        SDL_Joystick* stick = SDL_JoystickFromInstanceID(id);
        ASSERT_NE(stick, nullptr);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED), 0);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768), 0);
        got = Pump(pads);
        bool dpad = false, axis = false;
        for (const InputEvent& e : got) {
            EXPECT_EQ(e.device, id);
            if (e.kind == InputEvent::Kind::PadButtonDown && e.padButton == PadButton::DPadLeft) dpad = true;
            if (e.kind == InputEvent::Kind::PadAxis && e.padAxis == PadAxis::LeftX) {
                axis = true;
                EXPECT_FLOAT_EQ(e.value, -1.0f);
            }
        }
        EXPECT_TRUE(dpad);
        EXPECT_TRUE(axis);

        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        got = Pump(pads);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().kind, InputEvent::Kind::PadRemoved);
        EXPECT_EQ(got.back().device, id);
        EXPECT_EQ(pads.Count(), before);
    }
}

}  // namespace
