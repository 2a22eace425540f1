/*
 * Opens the game window, picks OpenGL or SDL's renderer for it, and runs the work around each
 * frame. After construction either `gl_` or `renderer_` is set, and the drawing, sizing and
 * screenshot code branches on `gl_`. BeforeFrame applies pending requests, then turns SDL events
 * into engine input and dispatches it; AfterFrame draws, takes screenshots that are due, then
 * presents. Screen holds the size in pixels, which SyncScreenSize updates and both the event
 * scaling and the drawing read.
 */
#include "platform/render/GameWindow.hpp"

#include <stdexcept>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/engine/Context.hpp"
#include "platform/engine/FileDroppedSignal.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/FrameRenderer.hpp"
#include "platform/render/GlOffscreen.hpp"
#include "platform/render/GlRenderer.hpp"
#include "platform/render/Offscreen.hpp"

namespace Engine {

namespace {

// Returns null on failure with the reason in SDL_GetError; the callers decide whether to retry,
// fall back or throw.
SDL_Window* OpenWindow(const WindowOptions& options, Uint32 extra) {
    return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            options.width, options.height,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extra);
}

// Must run before the window is created, because SDL chooses the window's pixel format from these
// attributes. The reset drops what an earlier attempt left behind.
void SetGlAttributes(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

GameWindow::GameWindow(Context& context, const WindowOptions& options)
    : context_(&context), events_(context), frame_(std::make_unique<FrameRenderer>()) {
    // A constructor that throws does not run the destructor, so each later failure path that
    // throws undoes this call and destroys the window by hand.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("no display for the game window: ") + SDL_GetError());
    std::string why;
    bool sdlSoftware = options.software;
    if (options.renderer != WindowRenderer::Sdl && !options.software) {
        // With 4x multisampling where the driver offers it, else without; a rasteriser running on
        // the processor pays for every sample, so there it starts over without. The window stays
        // hidden and untitled until it is kept, so nothing sees the ones given up.
        std::string rasterizer;
        WindowOptions probe = options;
        probe.title.clear();
        // If no window opens with 4 samples, the pass with 0 is tried. If the window opens but
        // OpenGL cannot start, the loop ends at once and the SDL path below takes over. On a
        // graphics card the first window that starts is kept.
        for (int samples : {4, 0}) {
            SetGlAttributes(samples);
            window_ = OpenWindow(probe, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window_ == nullptr) continue;
            if (!StartOpenGl(options.vsync, why)) {
                CloseOpenGlWindow();
                break;
            }
            // glGetString needs a current context, which StartOpenGl has just provided.
            rasterizer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            if (!IsSoftwareRasterizer(rasterizer)) break;
            // Setting `sdlSoftware` makes the SDL path ask for the software renderer and also
            // keeps the "unavailable" message from being logged.
            if (options.renderer == WindowRenderer::Auto && SdlPreferredOnSoftwareRasterizer) {
                Log::Info("OpenGL draws in software here (" + rasterizer +
                          "): drawing with SDL's software renderer, steadier there (--renderer gl "
                          "forces OpenGL)");
                CloseOpenGlWindow();
                sdlSoftware = true;
                break;
            }
            // Asks what the driver really gave, which may differ from the request. With 4 samples
            // granted, the window is closed and the next pass asks for 0; with none granted, there
            // is nothing to gain from starting over and this window stays.
            int got = 0;
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            if (got == 0) break;
            Log::Info("OpenGL draws in software here (" + rasterizer + "): multisampling off");
            CloseOpenGlWindow();
        }
        // When no window could be opened, StartOpenGl never ran and `why` is still empty, so the
        // reason comes from SDL.
        if (window_ == nullptr && why.empty() && !sdlSoftware) why = SDL_GetError();
        if (gl_ != nullptr) {
            SDL_SetWindowTitle(window_, options.title.c_str());
            SDL_ShowWindow(window_);
            int samples = 0;
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
            Log::Info("Game window opened with OpenGL: " + rasterizer + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                      std::to_string(samples) + "x multisampling, vsync " + (vsync_ ? "on" : "off"));
        } else if (!sdlSoftware) {
            Log::Info("OpenGL renderer unavailable (" + why + "): drawing with SDL's renderer");
        }
    }
    // Reached when SDL's renderer was asked for and also when OpenGL was given up.
    // CloseOpenGlWindow has cleared `window_` by then, so a fresh window without the OpenGL flag
    // is opened.
    if (gl_ == nullptr) {
        window_ = OpenWindow(options, 0);
        if (window_ == nullptr) {
            std::string error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw std::runtime_error("could not open the game window: " + error);
        }
        Uint32 flags = sdlSoftware ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
        if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
        // The second try drops both acceleration and vsync, so a driver that refuses either one
        // still gets a picture.
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            std::string error = SDL_GetError();
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw std::runtime_error("could not create a renderer: " + error);
        }
        SDL_RendererInfo info{};
        // Reads back whether vsync was granted, since PresentWaitsForVsync must report what
        // presenting really does and not what the options asked for.
        vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::Info(std::string("Game window opened with SDL's ") + info.name + " renderer");
    }
    // Has to wait until a renderer exists, because the pixel size is asked from it.
    SyncScreenSize();
    // SDL starts with text input on; it is turned on only while something asks for text.
    SDL_StopTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
}

// Works on the window already in `window_`. On failure it may leave a context behind, so the
// caller must follow with CloseOpenGlWindow.
bool GameWindow::StartOpenGl(bool vsync, std::string& why) {
    glContext_ = SDL_GL_CreateContext(window_);
    if (glContext_ == nullptr) {
        why = SDL_GetError();
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_)) != 0) {
        why = SDL_GetError();
        return false;
    }
    // epoxy reports the version as major * 10 + minor and needs a current context. A 3.1 context
    // gives 31, which is refused as "OpenGL 3.1 below 3.3".
    if (epoxy_gl_version() < 33) {
        why = "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
              std::to_string(epoxy_gl_version() % 10) + " below 3.3";
        return false;
    }
    vsync_ = vsync;
    // A driver may refuse the swap interval; `vsync_` then turns false so that the frame loop is
    // not told that presenting waits.
    if (SDL_GL_SetSwapInterval(vsync_ ? 1 : 0) != 0 && vsync_) vsync_ = false;
    try {
        // Built last, with the context current. An exception from it counts as OpenGL being
        // unavailable and does not end the game.
        gl_ = std::make_unique<GlFrameRenderer>();
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

// The context goes before its window. Clearing `window_` lets the constructor tell a given-up
// window from a kept one and open another.
void GameWindow::CloseOpenGlWindow() {
    StopOpenGl();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// The renderer is destroyed while its context still exists, as GL objects can't be freed without
// one. Both members end up null, so a second call does nothing.
void GameWindow::StopOpenGl() {
    gl_.reset();
    if (glContext_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    glContext_ = nullptr;
}

GameWindow::~GameWindow() {
    frame_->ReleaseTextures();  // textures before their renderer
    StopOpenGl();
    // The screen saver setting outlives the window within SDL, so it is given back here if this
    // window had turned it off.
    if (screenSaverDisabled_) SDL_EnableScreenSaver();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::size_t GameWindow::DrawCalls() const {
    return gl_ ? gl_->DrawCalls() : 0;
}

// Looks up the display on each call, so the answer follows the window when it is moved to another
// monitor.
int GameWindow::DisplayRefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// Stores drawable pixels, not window units: a 1280 x 720 window on a display with scale 2 gives
// 2560 x 1440. The window size is used just when SDL's renderer can't tell its output size.
void GameWindow::SyncScreenSize() {
    int w = 0, h = 0;
    if (gl_ != nullptr)
        SDL_GL_GetDrawableSize(window_, &w, &h);
    else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0)
        SDL_GetWindowSize(window_, &w, &h);
    Screen& screen = context_->GetScreen();
    screen.SetSize(w, h);
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of SDL_WINDOW_FULLSCREEN, so testing for
    // non-zero catches both kinds of fullscreen.
    screen.SetFullScreen((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

// Takes the present state from SDL's window flags and keeps no copy. The sync also runs after a
// failed switch, so Screen shows the state the window is really in.
void GameWindow::ToggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Warning(std::string("Fullscreen could not be toggled: ") + SDL_GetError());
    SyncScreenSize();
}

// Reads the picture back from the framebuffer or the renderer, so it belongs between drawing and
// presenting; after a swap the back buffer's content is undefined. An empty path means the next
// screenshot name in the data folder.
std::filesystem::path GameWindow::SaveScreenshot(const std::filesystem::path& path) {
    std::filesystem::path target = path.empty() ? NextScreenshotPath(context_->DataFolder()) : path;
    try {
        const Screen& s = context_->GetScreen();
        if (gl_ != nullptr)
            SaveGlFramebufferPng(0, s.Width(), s.Height(), target);
        else
            SaveRendererPng(renderer_, s.Width(), s.Height(), target);
        Log::Info("Screenshot saved: " + target.string());
        return target;
    } catch (const std::exception& e) {
        Log::Warning(std::string("Screenshot failed: ") + e.what());
        return {};
    }
}

void GameWindow::SyncFullscreenRequest() {
    const auto request = context_->GetScreen().TakeFullScreenRequest();
    if (!request) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Compares first because ToggleFullscreen only flips: a request for the state already in force
    // must do nothing.
    if (full != *request) ToggleFullscreen();
}

// Runs each frame but calls SDL just when the wanted state changes. `textInput_` starts false,
// which matches the constructor's SDL_StopTextInput, and a context without the service counts as
// not wanting text.
void GameWindow::SyncTextInput() {
    const auto* request = context_->Services().Find<TextInputRequest>();
    const bool wanted = request != nullptr && request->active;
    if (wanted == textInput_) return;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    textInput_ = wanted;
}

// The fullscreen request is handled before the sizes are read, so that the scale below is computed
// from the window's new size.
void GameWindow::BeforeFrame() {
    SyncTextInput();
    SyncFullscreenRequest();
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    const Screen& screen = context_->GetScreen();
    // Window coordinates to renderer pixels (they differ on high-density displays).
    float sx = winW > 0 ? static_cast<float>(screen.Width()) / static_cast<float>(winW) : 1.0f;
    // A window 720 high with 1440 pixels gives 2. A zero height, which would divide by zero, gives
    // 1.
    float sy = winH > 0 ? static_cast<float>(screen.Height()) / static_cast<float>(winH) : 1.0f;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // Controllers see each event first; one they translate goes straight to the event system
        // and skips the rest of the loop.
        if (auto pad = pads_.Translate(e)) {
            events_.Inject(*pad);
            continue;
        }
        // In this switch `continue` finishes with the event, while `break` passes it on to
        // TranslateSdlEvent.
        switch (e.type) {
            case SDL_QUIT:
                context_->Quit();
                continue;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncScreenSize();
                // Minimised or behind another window: the game is paused (the play scene pauses its run).
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    context_->SetApplicationPaused(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) context_->SetApplicationPaused(false);
                continue;
            case SDL_KEYDOWN:
                // Ignoring key repeat keeps a held F11 from flipping the window back and forth.
                if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_F11) {
                    ToggleFullscreen();
                    continue;
                }
                if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_F12) {
                    // Only noted here, because this frame has not been drawn yet; AfterFrame saves
                    // it.
                    screenshotRequested_ = true;
                    continue;
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file != nullptr) {
                    std::string path(e.drop.file);
                    // SDL hands over ownership of the dropped path, so it is freed once the string
                    // has its copy.
                    SDL_free(e.drop.file);
                    context_->Signals().Send(FileDroppedSignal{std::move(path)});
                }
                continue;
            case SDL_MOUSEMOTION:
                // Already in pixels, and kept between frames for events that need the last pointer
                // position.
                mouse_ = {static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy};
                break;
            default:
                break;
        }
        if (auto in = TranslateSdlEvent(e, screen.Width(), screen.Height(), mouse_)) {
            // Scales the remaining, pointer kinds from window units to pixels: with a scale of 2,
            // a click at x 100 lands at 200. Scroll, key and touch events keep the position they
            // came with.
            if (in->kind != InputEvent::Kind::Scroll && e.type != SDL_FINGERDOWN && e.type != SDL_FINGERUP &&
                e.type != SDL_FINGERMOTION && in->kind != InputEvent::Kind::KeyDown &&
                in->kind != InputEvent::Kind::KeyUp)
                in->position = {in->position.x * sx, in->position.y * sy};
            events_.Inject(*in);
        }
    }
    // Dispatched once the queue is empty, so the game gets all of this frame's input together.
    events_.Dispatch();
    bool awake = context_->GetTime().KeepScreenAwake();
    if (awake != screenSaverDisabled_) {
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
        screenSaverDisabled_ = awake;
    }
}

void GameWindow::AfterFrame() {
    const Screen& s = context_->GetScreen();
    // The 0 is the window's own framebuffer, the same one SaveScreenshot reads.
    if (gl_ != nullptr)
        gl_->Render(*context_, 0, s.Width(), s.Height());
    else
        frame_->Render(*context_, renderer_, s.Width(), s.Height());
    if (screenshotRequested_) {
        screenshotRequested_ = false;
        SaveScreenshot();
    }
    // Needs an exact match with the frame number; -1 means no shot is waiting, and resetting to it
    // makes the shot happen once.
    if (shotFrame_ >= 0 && context_->GetTime().FrameCount() == shotFrame_) {
        shotFrame_ = -1;
        SaveScreenshot(shotPath_);
    }
    if (gl_ != nullptr)
        SDL_GL_SwapWindow(window_);
    else
        SDL_RenderPresent(renderer_);
}

// Has no parent window, so it can also report that the game window itself failed to open.
bool ShowErrorBox(const std::string& message) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Glow Dash", message.c_str(), nullptr) == 0;
}

// SDL_Quit closes every subsystem whatever its use count, unlike the counted SDL_QuitSubSystem in
// the window's destructor.
void ShutdownPlatform() {
    SDL_Quit();
}

}  // namespace Engine
