// The game window over SDL2: a resizable window that drives the engine's frame loop as its host.
// It draws with OpenGL 3.3 (`GlFrameRenderer`, 4x multisampling where the driver offers it and
// rasterises on a graphics card) unless told to use SDL's renderer (`WindowOptions::renderer`,
// `software`); when no GL 3.3 context can be made it logs one line ("OpenGL renderer unavailable
// (REASON): drawing with SDL's renderer") and draws with SDL's renderer. When the driver is a
// software rasteriser (`IsSoftwareRasterizer`) it logs one line and, left to choose, draws with
// SDL's software renderer (`SdlPreferredOnSoftwareRasterizer`), else with OpenGL without
// multisampling. Vsync as
// `WindowOptions::vsync` asks. Before each frame it pumps SDL's events (mouse, touch and keys go to the event
// system; F11 toggles fullscreen; F12 saves a screenshot into the persistent data folder; game controllers
// are opened as they are plugged in and their buttons and sticks go to the event system (`Gamepads`); closing
// the window quits the game; SDL's text input is on while the context's `TextInputRequest` service asks for
// it; a file dropped onto the window is sent as `FileDroppedSignal` on the context's bus); after each frame
// it draws the scene and the interface and presents them. The screen size follows the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/FrameLoop.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/input/Gamepad.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {

class Context;
class FrameRenderer;
class GlFrameRenderer;

// Auto: OpenGL, unless its driver rasterises on the processor and SDL's software renderer is
// faster there (`SdlPreferredOnSoftwareRasterizer`). OpenGl: OpenGL wherever a
// GL 3.3 context can be made.
enum class WindowRenderer { Auto, OpenGl, Sdl };

struct WindowOptions {
    std::string title = "Glow Dash";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool software = false;  // SDL's software renderer (implies WindowRenderer::Sdl)
    WindowRenderer renderer = WindowRenderer::Auto;
};

class GameWindow : public FrameLoopHost {
public:
    // Throws std::runtime_error when SDL cannot open a window (no display).
    GameWindow(Context& context, const WindowOptions& options = {});
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    void BeforeFrame() override;
    void AfterFrame() override;
    // The display's refresh rate (Hz; 0 when SDL does not know it).
    int DisplayRefreshRate() const override;
    // True when presenting waits for the display's vertical blank.
    bool PresentWaitsForVsync() const override { return vsync_; }

    EventSystem& Events() { return events_; }
    SDL_Window* Window() const { return window_; }
    // SDL's renderer; null while drawing with OpenGL.
    SDL_Renderer* Renderer() const { return renderer_; }
    bool UsesOpenGl() const { return gl_ != nullptr; }
    // Draw calls of the last frame drawn with OpenGL (0 with SDL's renderer).
    std::size_t DrawCalls() const;

    void ToggleFullscreen();
    // Writes what the window shows as a PNG; returns its path (empty on failure, logged).
    std::filesystem::path SaveScreenshot(const std::filesystem::path& path = {});
    // Saves the frame numbered `frame` (Time::FrameCount) to `path` once it is drawn.
    void ScreenshotAtFrame(int64_t frame, std::filesystem::path path) {
        shotFrame_ = frame;
        shotPath_ = std::move(path);
    }

private:
    // Makes the GL context and renderer; false (with `why`) when that is not possible.
    bool StartOpenGl(bool vsync, std::string& why);
    void StopOpenGl();
    // Stops OpenGL and closes the window opened for it.
    void CloseOpenGlWindow();
    void SyncScreenSize();
    void SyncTextInput();
    void SyncFullscreenRequest();

    Context* context_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    void* glContext_ = nullptr;  // SDL_GLContext
    std::unique_ptr<GlFrameRenderer> gl_;
    bool vsync_ = false;
    EventSystem events_;
    Gamepads pads_;
    std::unique_ptr<FrameRenderer> frame_;
    Vector2 mouse_{};
    bool screenSaverDisabled_ = false;
    bool textInput_ = false;
    bool screenshotRequested_ = false;
    int64_t shotFrame_ = -1;
    std::filesystem::path shotPath_;
};

// Shows a modal error box with `message` (title "Glow Dash"); false when no display can show one.
bool ShowErrorBox(const std::string& message);

// Shuts the media layer down (its drivers, its D-Bus connection). Call once, last, after every
// window, renderer, audio device and context is gone.
void ShutdownPlatform();

}  // namespace Engine
