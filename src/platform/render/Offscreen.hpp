// An offscreen drawing target: SDL's software renderer on a memory surface. Needs no display
// (headless runs, tests, benchmarks).
#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/ColorConversion.hpp"

struct SDL_Renderer;
struct SDL_Surface;

namespace Engine {

class Context;

class OffscreenTarget {
public:
    // Throws std::runtime_error when SDL cannot make the surface or the renderer.
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    SDL_Surface* Surface() const { return surface_; }

    // The pixel at (x, y) (y down) of what has been drawn; black outside the surface.
    Color32 PixelAt(int x, int y) const;

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Writes a surface as PNG with FileSystem::WriteAtomic (so never over a device, FIFO or folder);
// on failure throws std::runtime_error with the reason.
void SavePng(SDL_Surface* surface, const std::filesystem::path& path);
// Reads back what `renderer` has drawn (`width` x `height`) and writes it as PNG.
void SaveRendererPng(SDL_Renderer* renderer, int width, int height, const std::filesystem::path& path);

// Draws the context's current frame (scene, then interface) offscreen at the screen's size and
// writes it as PNG; throws std::runtime_error on failure. With `opengl` it is drawn by OpenGL
// through `GlOffscreen` (4x multisampling); when no such context can be made, one line is logged
// ("OpenGL renderer unavailable (REASON): drawing with SDL's renderer") and SDL's software
// renderer draws it.
void SaveFramePng(Context& context, const std::filesystem::path& path, bool opengl = false);

// "screenshot-YYYYMMDD-HHMMSS.png" in `folder`, with "-2", "-3", ... added when that file exists.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

}  // namespace Engine
