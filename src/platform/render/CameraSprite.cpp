/*
 * Draws one camera's view into an offscreen SDL surface and copies the pixels into a new sprite.
 * The target and the scene renderer live just for the call. A standard exception along the way
 * becomes a warning and a null result, so callers must check for null.
 */
#include "platform/render/CameraSprite.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/engine/Log.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Graphic.hpp"

namespace Engine {

std::shared_ptr<UI::Sprite> RenderCameraSprite(Context& context, const Camera& camera, int width, int height,
                                               const SceneLight& light) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    try {
        OffscreenTarget target(width, height);
        SceneRenderer renderer;
        renderer.Light = light;
        renderer.RenderWith(context, camera, target.Renderer(), width, height);
        // SDL batches draw commands, so they must be flushed before the surface's memory is read.
        SDL_RenderFlush(target.Renderer());
        // Textures have to go while the SDL renderer that made them still exists.
        renderer.ReleaseTextures();
        SDL_Surface* surface = target.Surface();
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            // Copied row by row because the surface's pitch may be larger than width * 4 bytes.
            const auto* row = static_cast<const uint8_t*>(surface->pixels) +
                              static_cast<std::ptrdiff_t>(y) * surface->pitch;
            std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], row,
                        static_cast<std::size_t>(width) * sizeof(uint32_t));
        }
        for (uint32_t& p : pixels) p |= 0xFF000000u;  // ARGB8888 surface; the picture is opaque
        return std::make_shared<UI::Sprite>(width, height, std::move(pixels));
    } catch (const std::exception& e) {
        Log::Warning(std::string("offscreen picture unavailable: ") + e.what());
        return nullptr;
    }
}

}  // namespace Engine
