/*
 * Checks how SDL key and text events become engine input events, and how key names in text are
 * read as engine keys. Hand-filled SDL events go straight to the translating function, so no
 * window or event queue is needed. Keys the engine does not name come out as Key::Unknown from
 * both lookups, while an event with nothing to pass on gives an empty optional.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input/EventSystem.hpp"

using namespace Engine;

namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    // SDL sets this to non-zero on the key-down events it repeats while a key is held.
    e.key.repeat = repeat;
    return e;
}

TEST(Keys, SdlKeycodesTranslateAtTheEdge) {
    // Letters, digits and function keys are tried at the ends of their runs, where an off-by-one
    // would show. The keypad's Enter shares Key::Return with the main one.
    const struct {
        SDL_Keycode code;
        Key key;
    } cases[] = {
        {SDLK_a, Key::A},
        {SDLK_m, Key::M},
        {SDLK_z, Key::Z},
        {SDLK_0, Key::Num0},
        {SDLK_9, Key::Num9},
        {SDLK_F1, Key::F1},
        {SDLK_F11, Key::F11},
        {SDLK_F12, Key::F12},
        {SDLK_SPACE, Key::Space},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_RETURN, Key::Return},
        {SDLK_KP_ENTER, Key::Return},
        {SDLK_LEFT, Key::Left},
        {SDLK_DOWN, Key::Down},
        {SDLK_RALT, Key::RightAlt},
        {SDLK_BACKQUOTE, Key::Backquote},
        // Next to the runs, and keys the engine does not name.
        {SDLK_z + 1, Key::Unknown},
        {SDLK_F13, Key::Unknown},
        {SDLK_CAPSLOCK, Key::Unknown},
        {SDLK_UNKNOWN, Key::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyFromSdlKeycode(c.code), c.key) << SDL_GetKeyName(c.code);
}

TEST(Keys, KeyEventsCarryEngineKeysAndDropRepeatsAndUnnamedKeys) {
    auto down = TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE), 100, 100, {});
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->kind, InputEvent::Kind::KeyDown);
    EXPECT_EQ(down->key, Key::Space);
    auto up = TranslateSdlEvent(KeyEvent(SDL_KEYUP, SDLK_ESCAPE), 100, 100, {});
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->kind, InputEvent::Kind::KeyUp);
    EXPECT_EQ(up->key, Key::Escape);
    // The same key was accepted above, so the repeat flag alone makes the difference.
    EXPECT_FALSE(TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, 1), 100, 100, {}).has_value());
    EXPECT_FALSE(TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK), 100, 100, {}).has_value());
}

TEST(Keys, TypedTextArrivesAsTextEventsAndEmptyTextAsNone) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // One plain letter and one two-byte UTF-8 character, which must come through unsplit.
    SDL_strlcpy(e.text.text, "h\xC3\xA9", sizeof e.text.text);
    auto typed = TranslateSdlEvent(e, 100, 100, {});
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->kind, InputEvent::Kind::Text);
    EXPECT_EQ(typed->text, "h\xC3\xA9");
    e.text.text[0] = '\0';
    EXPECT_FALSE(TranslateSdlEvent(e, 100, 100, {}).has_value());
}

}  // namespace

TEST(Keys, NamesAsScriptsWriteThem) {
    // Case is ignored and short forms such as "esc" are accepted, but a name has to match as a
    // whole: "F1x" and "Spacebar" do not fall back to F1 or Space. Function keys run from 1 to 12,
    // so F0 and F13 lie just outside.
    const std::pair<const char*, Key> cases[] = {
        {"A", Key::A},
        {"z", Key::Z},
        {"0", Key::Num0},
        {"9", Key::Num9},
        {"Escape", Key::Escape},
        {"esc", Key::Escape},
        {"Enter", Key::Return},
        {"SPACE", Key::Space},
        {"PageDown", Key::PageDown},
        {"F1", Key::F1},
        {"f12", Key::F12},
        {"RightAlt", Key::RightAlt},
        {"F13", Key::Unknown},
        {"F0", Key::Unknown},
        {"F1x", Key::Unknown},
        {"", Key::Unknown},
        {"Ä", Key::Unknown},
        {"Spacebar", Key::Unknown},
        {"Backquote", Key::Backquote},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(KeyFromName(name), key) << name;
}
