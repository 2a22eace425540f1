/*
 * Makes an OpenGL 3.3 core context that needs no window, gives it a framebuffer to draw in and
 * hands the picture back as pixels or as a PNG. `Create` runs `Init`, whose steps build on each
 * other: EGL display, context, framebuffers, then the renderer. `Draw` fills the draw framebuffer;
 * `ReadPixels` resolves it when it is multisampled, turns the rows over and makes the pixels
 * opaque. The two PNG functions at the end work without a `GlOffscreen`, one from a pixel array
 * and one from a framebuffer of whichever context is current.
 */
#include "platform/render/GlOffscreen.hpp"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <stdexcept>

#include "platform/engine/Context.hpp"
#include "platform/render/GlRenderer.hpp"
#include "platform/render/Offscreen.hpp"

namespace Engine {

// The object exists before `Init` runs, so when a step fails its destructor frees what was already
// made. Sizes below 1 are raised to 1.
std::unique_ptr<GlOffscreen> GlOffscreen::Create(int width, int height, int samples, std::string& why) {
    std::unique_ptr<GlOffscreen> gl(new GlOffscreen());
    if (!gl->Init(std::max(width, 1), std::max(height, 1), samples, why)) return nullptr;
    return gl;
}

bool GlOffscreen::Init(int width, int height, int samples, std::string& why) {
    width_ = width;
    height_ = height;
    if (!epoxy_has_egl()) {
        why = "no EGL library";
        return false;
    }
    // Without a display the query gives the client extensions, or null where EGL has none, so null
    // is tested before `strstr`.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr ||
        std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr) {
        why = "EGL without the surfaceless platform";
        return false;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        why = "EGL surfaceless display could not be initialised";
        return false;
    }
    display_ = display;
    // The bound API decides what kind of context `eglCreateContext` makes, and EGL starts with
    // OpenGL ES, so this comes first.
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) {
        why = "EGL without desktop OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // No config is needed: nothing is drawn to an EGL surface, and the renderbuffers below choose
    // their own formats.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        why = "no OpenGL 3.3 core context through EGL";
        return false;
    }
    // Stored before it is made current, so the destructor destroys it even if the next call fails.
    context_ = context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_FALSE) {
        why = "the EGL context could not be made current";
        return false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With a maximum of 8, a request for 16 gives 8. A negative one gives 0: plain storage and no
    // resolve framebuffer.
    samples_ = std::clamp(samples, 0, static_cast<int>(maxSamples));
    glGenFramebuffers(1, &drawFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth has the colour's sample count, since a framebuffer with mixed counts is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why = "the offscreen framebuffer is incomplete";
        return false;
    }
    // `glReadPixels` cannot read a multisampled framebuffer object, so a single-sample one of the
    // same size takes the resolved colour. It has no depth, as only colour is copied.
    if (samples_ > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    }
    try {
        // Comes last because its constructor compiles shaders and makes buffers in the context
        // made current above.
        renderer_ = std::make_unique<GlFrameRenderer>();
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

// GL deletes act on the current context, so the renderer and framebuffers go before the context is
// unbound and destroyed. If the context never became current, the renderer is null and the names
// are 0, so no GL delete is made.
GlOffscreen::~GlOffscreen() {
    if (context_ != nullptr) {
        renderer_.reset();
        if (resolveColor_ != 0) glDeleteRenderbuffers(1, &resolveColor_);
        if (resolveFbo_ != 0) glDeleteFramebuffers(1, &resolveFbo_);
        if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
        if (color_ != 0) glDeleteRenderbuffers(1, &color_);
        if (drawFbo_ != 0) glDeleteFramebuffers(1, &drawFbo_);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    // The display stays initialised: EGL displays are shared by the whole process (another
    // GlOffscreen may use it), and initialising is costly.
    eglReleaseThread();  // this thread's EGL state
}

std::size_t GlOffscreen::Draw(Context& context) {
    return renderer_->Render(context, drawFbo_, width_, height_);
}

void GlOffscreen::Finish() {
    glFinish();
}

std::vector<uint32_t> GlOffscreen::ReadPixels() {
    GLuint source = drawFbo_;
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFbo_;
    }
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    std::vector<uint32_t> row(static_cast<std::size_t>(width_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // This format and type put alpha in the top byte of each word and blue in the lowest, whatever
    // the machine's byte order.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    // GL's rows go bottom to top.
    for (int y = 0; y < height_ / 2; ++y) {
        // Swaps row `y` with its mirror through one spare row: of 5 rows, 0 and 4 change places,
        // then 1 and 3, and row 2 stays.
        uint32_t* a = pixels.data() + static_cast<std::ptrdiff_t>(y) * width_;
        uint32_t* b = pixels.data() + static_cast<std::ptrdiff_t>(height_ - 1 - y) * width_;
        std::memcpy(row.data(), a, row.size() * 4);
        std::memcpy(a, b, row.size() * 4);
        std::memcpy(b, row.data(), row.size() * 4);
    }
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

void SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height,
                   const std::filesystem::path& path) {
    // The surface borrows the pixels without copying them, so it must be freed before `pixels`
    // goes. SDL takes a plain pointer, hence the cast.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height,
                                                        32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) throw std::runtime_error(std::string("screenshot surface: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    try {
        SavePng(s, path);
    } catch (...) {
        SDL_FreeSurface(s);
        throw;
    }
    SDL_FreeSurface(s);
}

// Turns the rows over by copying: with a height of 3, output row 0 comes from row 2. The read
// binding is left on `framebuffer`.
void SaveGlFramebufferPng(unsigned framebuffer, int width, int height, const std::filesystem::path& path) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Framebuffer 0 is the window's; its new frame is in the back buffer until the swap, so this
    // belongs before presenting.
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    std::vector<uint32_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + static_cast<std::ptrdiff_t>(y) * width,
                    pixels.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * width,
                    static_cast<std::size_t>(width) * 4);
    for (uint32_t& p : flipped) p |= 0xFF000000u;
    SavePixelsPng(flipped, width, height, path);
}

}  // namespace Engine
