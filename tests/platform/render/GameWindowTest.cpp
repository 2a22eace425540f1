/*
 * Drives the game window without a display: SDL's dummy video driver hosts it, made-up input goes
 * into SDL's event queue, and a frame loop runs a fixed number of frames. The first test checks
 * what those events cause, from a click to quitting. The second checks which renderer the window
 * ends up with and that it can still draw and save a picture.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "platform/engine/FrameLoop.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/GameWindow.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

// SDL's dummy video driver gives a window (drawn in memory) and event queue without a display.
struct OffscreenVideo {
    // SDL reads this hint when its video part starts, so the object has to exist before the window
    // is created.
    OffscreenVideo() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }
    ~OffscreenVideo() { SDL_SetHint(SDL_HINT_VIDEODRIVER, ""); }
};

// SDL copies the event into its queue, so passing the address of the parameter is enough. A result
// of 1 means queued; 0 means an event filter dropped it.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

SDL_Event Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

// Fills the button member of SDL's event union, so `type` must be a mouse button event; motion or
// wheel events use other members.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST(GameWindow, HostsFramesTakesScreenshotsClicksAndCloses) {
    OffscreenVideo video;
    HeadlessEngine engine(1.0 / 60);
    std::unique_ptr<GameWindow> window;
    try {
        window = std::make_unique<GameWindow>(*engine, WindowOptions{"test", 320, 200, false, true});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no dummy video driver: " << e.what();
    }
    EXPECT_EQ(engine->GetScreen().Width(), 320);
    EXPECT_EQ(engine->GetScreen().Height(), 200);

    // A button filling the window.
    auto& canvasObject = engine->CreateGameObject("Canvas");
    auto& canvas = canvasObject.AddComponent<UI::Canvas>();
    canvas.ScaleWithScreenSize = false;
    canvasObject.AddComponent<UI::RectTransform>().Stretch();
    auto& b = engine->CreateGameObject("Button", &canvasObject.transform());
    b.AddComponent<UI::RectTransform>().Stretch();
    b.AddComponent<UI::Image>().color = {0, 0.5f, 1, 1};
    int clicks = 0;
    b.AddComponent<UI::Button>().onClick.AddListener([&] { ++clicks; });

    FrameLoop loop(*engine, window.get());
    // Press, release and F12 are all queued before the single frame below, which must handle the
    // three of them. The release lands 2 pixels right and 1 down of the press, still on the
    // button, and must count as one click.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    Push(Mouse(SDL_MOUSEBUTTONUP, 102, 101));
    Push(Key(SDLK_F12));
    loop.RunFrames(1);
    EXPECT_EQ(clicks, 1);
    int shots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(engine.DataFolder()))
        if (entry.path().extension() == ".png") ++shots;
    EXPECT_EQ(shots, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    loop.RunFrames(5);
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_EQ(engine->GetTime().FrameCount(), 1);  // the quit came before the next frame
    window.reset();
}

// SDL's dummy video driver has no OpenGL: the window asked for it says so in one line and draws
// with SDL's renderer, frames and screenshots included; asked for SDL's renderer, it says nothing.
TEST(GameWindow, FallsBackToSdlsRendererWhenNoOpenGlContextCanBeMade) {
    OffscreenVideo video;
    for (WindowRenderer choice : {WindowRenderer::OpenGl, WindowRenderer::Sdl}) {
        HeadlessEngine engine(1.0 / 60);
        // Capturing starts before the window is made, since the fallback is reported during its
        // construction.
        LogCapture log(true);
        WindowOptions options{"test", 160, 100, false, false, choice};
        std::unique_ptr<GameWindow> window;
        try {
            window = std::make_unique<GameWindow>(*engine, options);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no dummy video driver: " << e.what();
        }
        EXPECT_FALSE(window->UsesOpenGl());
        EXPECT_NE(window->Renderer(), nullptr);
        std::size_t fallbackLines = 0;
        // Only the start and the end of the message are matched; the reason in the brackets
        // depends on the machine.
        for (const std::string& line : log.Texts(LogLevel::Info))
            if (line.rfind("OpenGL renderer unavailable (", 0) == 0 &&
                line.find("): drawing with SDL's renderer") != std::string::npos)
                ++fallbackLines;
        EXPECT_EQ(fallbackLines, choice == WindowRenderer::OpenGl ? 1u : 0u);
        FrameLoop loop(*engine, window.get());
        loop.RunFrames(2);
        const auto shot = window->SaveScreenshot(engine.DataFolder() / "shot.png");
        EXPECT_TRUE(std::filesystem::is_regular_file(shot));
    }
}

}  // namespace
