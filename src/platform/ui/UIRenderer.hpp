// Draws every canvas of a context over the 3D scene: canvases by sorting order, and inside each
// its objects depth-first in hierarchy order (later siblings on top). Images draw their fill
// triangles (plain rectangles when simple and without sprite), texts are rendered with SDL2_ttf
// (one texture per text, remade when its text, size or font changes). Vector sprites are
// rasterised at the pixel size they are drawn at (sliced ones at their own size times the
// screen pixels per border unit), one texture per sprite and size, so a resize or a new canvas
// scale gives sharp pictures again. At most `RasterBudgetPixels` are rasterised a frame while
// another size of the same sprite is at hand (an animated size draws that one scaled meanwhile);
// a sprite with no texture yet is always rasterised. Textures of vector sprites outlive the frames
// they are not drawn in (a row scrolled out and back is not rasterised again): they go when their
// sprite goes, after `KeepFrames` frames unseen, or least recently drawn first while all of them
// together exceed `CachePixels`. Other textures go after the first frame they are not drawn in. CanvasGroups
// multiply the opacity below them; RectMask2D clips. Textures belong to one SDL renderer; `ReleaseTextures`
// frees them before that renderer goes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/engine/GameObject.hpp"

namespace Engine {
class Context;
}

namespace Engine::UI {

class Canvas;
class Image;
class Sprite;
class Text;

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Returns the number of elements drawn.
    std::size_t Render(Context& context, SDL_Renderer* renderer);
    void ReleaseTextures();

    // Size in pixels of `text` at `pixelSize` with the font the text would use (0 x 0 without a font).
    SDL_Point MeasureText(Context& context, const Text& text, int pixelSize);

    // Pixels of vector sprites rasterised per frame, beyond the first, while a stand-in exists.
    long RasterBudgetPixels = 4'000'000;
    int KeepFrames = 600;
    long CachePixels = 16'000'000;
    // Vector rasterisations so far (for tests and diagnostics).
    std::size_t Rasterisations() const { return rasterisations_; }

private:
    struct TextEntry {
        std::string text, font;
        int size = 0;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool seen = false;
    };
    struct SpriteEntry {
        std::weak_ptr<Sprite> sprite;
        SDL_Texture* texture = nullptr;
        bool seen = false;
        uint64_t lastSeen = 0;  // frame number
    };
    // Sprite, then the rasterised width and height (0 x 0 for raster sprites).
    using SpriteKey = std::tuple<const Sprite*, int, int>;
    void Walk(Context& context, Transform& t, float alpha, const Canvas& canvas);
    void DrawImage(const Image& image, float alpha, const Canvas& canvas);
    // The composed texture of a sliced image drawn at `w` x `h` pixels from `pieces` (its fill
    // triangles, in pixels relative to the image's corner); null when it cannot be made.
    SDL_Texture* SlicedTexture(const Image& image, SDL_Texture* sprite, int w, int h,
                               const std::vector<SDL_Vertex>& pieces);
    void DrawText(Context& context, const Text& text, float alpha, const Canvas& canvas);
    SDL_Texture* SpriteTexture(const std::shared_ptr<Sprite>& sprite, int width, int height);
    TTF_Font* Font(const std::string& path, int size);
    void Own(SDL_Renderer* renderer);

    SDL_Renderer* renderer_ = nullptr;
    bool ttfReady_ = false;
    std::map<const Text*, TextEntry> texts_;
    std::map<SpriteKey, SpriteEntry> sprites_;
    // Nine-sliced images composed once at their drawn pixel size (sprite, width, height, the
    // slice scale in thousandths), then copied whole: SDL's software renderer copies a
    // rectangle many times faster than it fills textured triangles.
    using SliceKey = std::tuple<const Sprite*, int, int, int>;
    std::map<SliceKey, SpriteEntry> slices_;
    long rasterisedThisFrame_ = 0;
    uint64_t frame_ = 0;
    std::size_t rasterisations_ = 0;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::pair<std::string, bool>, std::string> fontPaths_;  // requested font, bold -> file
    std::vector<SDL_Rect> clips_;
    std::vector<SDL_Vertex> vertices_;
    std::size_t drawn_ = 0;
};

}  // namespace Engine::UI
