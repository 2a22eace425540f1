// The game window over SDL2: a resizable window with a vsynced renderer that drives the engine's
// frame loop as its host. Before each frame it pumps SDL's events (mouse, touch and keys go to
// the event system; F11 toggles fullscreen; F12 saves a screenshot into the persistent data
// folder; closing the window quits the game; SDL's text input is on while the context's
// `TextInputRequest` service asks for it; a file dropped onto the window is sent as
// `FileDroppedSignal` on the context's bus); after each frame it draws the scene and the
// interface and presents them. The screen size follows the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/FrameLoop.hpp"
#include "platform/input/EventSystem.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {

class Context;
class FrameRenderer;

struct WindowOptions {
    std::string title = "Glow Dash";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool software = false;  // SDL's software renderer instead of an accelerated one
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

    EventSystem& Events() { return events_; }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }

    void ToggleFullscreen();
    // Writes what the window shows as a PNG; returns its path (empty on failure, logged).
    std::filesystem::path SaveScreenshot(const std::filesystem::path& path = {});
    // Saves the frame numbered `frame` (Time::FrameCount) to `path` once it is drawn.
    void ScreenshotAtFrame(int64_t frame, std::filesystem::path path) {
        shotFrame_ = frame;
        shotPath_ = std::move(path);
    }

private:
    void SyncScreenSize();
    void SyncTextInput();

    Context* context_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    EventSystem events_;
    std::unique_ptr<FrameRenderer> frame_;
    Vector2 mouse_{};
    bool screenSaverDisabled_ = false;
    bool textInput_ = false;
    bool screenshotRequested_ = false;
    int64_t shotFrame_ = -1;
    std::filesystem::path shotPath_;
};

// Shuts the media layer down (its drivers, its D-Bus connection). Call once, last, after every
// window, renderer, audio device and context is gone.
void ShutdownPlatform();

}  // namespace Engine
