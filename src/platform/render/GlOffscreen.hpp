// OpenGL without a window: an OpenGL 3.3 core context through EGL on Mesa's surfaceless platform
// (no display needed; llvmpipe when there is no graphics card), drawing into a framebuffer of
// its own (multisampled when asked and offered, resolved before reading) with `GlFrameRenderer`.
// Headless screenshots with `--renderer gl`, the tests comparing the two renderers, benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Context;
class GlFrameRenderer;

class GlOffscreen {
public:
    // Null, with the reason in `why`, when no such context can be made (no EGL, no surfaceless
    // platform, no GL 3.3). The context is current on this thread while the object lives.
    static std::unique_ptr<GlOffscreen> Create(int width, int height, int samples, std::string& why);
    ~GlOffscreen();
    GlOffscreen(const GlOffscreen&) = delete;
    GlOffscreen& operator=(const GlOffscreen&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Samples() const { return samples_; }
    GlFrameRenderer& Renderer() { return *renderer_; }

    // Draws the context's frame (scene, then interface); returns the scene triangles drawn.
    std::size_t Draw(Context& context);
    // Waits for the drawing to finish (what a present would wait for).
    void Finish();
    // What was drawn: 0xFFRRGGBB pixels, rows top to bottom.
    std::vector<uint32_t> ReadPixels();

private:
    GlOffscreen() = default;
    bool Init(int width, int height, int samples, std::string& why);

    void* display_ = nullptr;                       // EGLDisplay
    void* context_ = nullptr;                       // EGLContext
    unsigned drawFbo_ = 0, color_ = 0, depth_ = 0;  // multisampled or plain
    unsigned resolveFbo_ = 0, resolveColor_ = 0;    // with multisampling
    int width_ = 0, height_ = 0, samples_ = 0;
    std::unique_ptr<GlFrameRenderer> renderer_;
};

// Reads framebuffer `framebuffer` of the current GL context (`width` x `height`) and writes it as
// PNG; throws std::runtime_error on failure.
void SaveGlFramebufferPng(unsigned framebuffer, int width, int height, const std::filesystem::path& path);

// Writes 0xAARRGGBB pixels (rows top to bottom) as an opaque PNG; throws std::runtime_error.
void SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height,
                   const std::filesystem::path& path);

}  // namespace Engine
