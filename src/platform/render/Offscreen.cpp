/*
 * Draws frames without a window and turns them into PNG files. A frame goes through OpenGL when
 * asked for and available, otherwise through a software renderer on a memory surface; its pixels
 * are read back, made opaque, encoded into a byte vector and handed to the file system in one
 * piece. SDL objects are raw pointers here, so they are freed by hand on the error paths as well,
 * and a renderer has to go before the surface it draws on.
 */
#include "platform/render/Offscreen.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <ctime>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/FrameRenderer.hpp"
#include "platform/render/GlOffscreen.hpp"

namespace Engine {

OffscreenTarget::OffscreenTarget(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_ == nullptr) throw std::runtime_error(std::string("offscreen surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // The destructor does not run when a constructor throws, so the surface made above has to be
    // freed here.
    if (renderer_ == nullptr) {
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("software renderer: ") + SDL_GetError());
    }
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer draws into the surface, so it is destroyed first.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

Color32 OffscreenTarget::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 255};
    // `pitch` is the length of a row in bytes and may exceed width * 4, so the row is found in
    // bytes before indexing whole pixels.
    const auto* row =
        static_cast<const uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(p, surface_->format, &r, &g, &b, &a);
    return {r, g, b, 255};
}

void SavePng(SDL_Surface* surface, const std::filesystem::path& path) {
    // Encoded in memory, then written like every other file (atomically, only over a regular file).
    std::vector<uint8_t> png;
    SDL_RWops* out = SDL_AllocRW();
    if (out == nullptr) throw std::runtime_error(std::string("could not write PNG: ") + SDL_GetError());
    // SDL takes plain function pointers, so the lambdas below cannot capture; they reach the
    // vector through this pointer. `png` must therefore outlive the stream.
    out->hidden.unknown.data1 = &png;
    out->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1)->size());
    };
    // The stream is append-only: a seek moves nothing and reports the current end.
    out->seek = [](SDL_RWops* rw, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1)->size());
    };
    out->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // SDL expects the number of items written, not bytes: size 4 and count 10 append 40 bytes and
    // return 10.
    out->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
        auto* bytes = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size * count);
        return count;
    };
    // Frees just the stream object; the vector belongs to SavePng and is still needed after
    // closing.
    out->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    // The final 1 makes SDL_image close the stream, so `out` must not be used after this call.
    if (IMG_SavePNG_RW(surface, out, 1) != 0)
        throw std::runtime_error(std::string("could not write PNG: ") + IMG_GetError());
    try {
        FileSystem::WriteAtomic(path, png);
    } catch (const FileError& e) {
        // Turned into the exception type that callers of SavePng are promised.
        throw std::runtime_error(std::string("could not write PNG: ") + e.what());
    }
}

void SaveRendererPng(SDL_Renderer* renderer, int width, int height, const std::filesystem::path& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) throw std::runtime_error(std::string("screenshot surface: ") + SDL_GetError());
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        // Copied before the surface is freed, since a later SDL call may replace the message.
        std::string error = SDL_GetError();
        SDL_FreeSurface(s);
        throw std::runtime_error("could not read the screen: " + error);
    }
    // The screen is opaque whatever the renderer left in the alpha channel.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch);
        // The top byte of an ARGB8888 pixel is alpha: 0x00336699 becomes 0xFF336699.
        for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
    try {
        SavePng(s, path);
    } catch (...) {
        SDL_FreeSurface(s);
        throw;
    }
    SDL_FreeSurface(s);
}

void SaveFramePng(Context& context, const std::filesystem::path& path, bool opengl) {
    const Screen& screen = context.GetScreen();
    if (opengl) {
        std::string why;
        // A context that cannot be made leads to the software path below; an exception from
        // drawing or saving with OpenGL goes straight to the caller.
        if (auto gl = GlOffscreen::Create(screen.Width(), screen.Height(), 4, why)) {
            gl->Draw(context);
            SavePixelsPng(gl->ReadPixels(), gl->Width(), gl->Height(), path);
            return;
        }
        Log::Info("OpenGL renderer unavailable (" + why + "): drawing with SDL's renderer");
    }
    OffscreenTarget target(screen.Width(), screen.Height());
    FrameRenderer frame;
    frame.Render(context, target.Renderer(), screen.Width(), screen.Height());
    // SDL queues draw commands, so they are carried out before the pixels are read.
    SDL_RenderFlush(target.Renderer());
    try {
        SaveRendererPng(target.Renderer(), screen.Width(), screen.Height(), path);
    } catch (...) {
        // Runs on both exits, while the renderer owned by `target` still exists.
        frame.ReleaseTextures();
        throw;
    }
    frame.ReleaseTextures();
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = std::string("screenshot-") + stamp;
    std::filesystem::path p = folder / (base + ".png");
    // The plain name counts as the first, hence the start at 2. Nothing reserves the name, so
    // write the file before asking for another.
    for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (base + "-" + std::to_string(n) + ".png");
    return p;
}

}  // namespace Engine
