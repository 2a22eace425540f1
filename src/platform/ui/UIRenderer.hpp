// Draws every canvas of a context over the 3D scene: canvases by sorting order, and inside each
// its objects depth-first in hierarchy order (later siblings on top). Images draw their fill
// triangles (plain rectangles when simple and without sprite), texts with SDL2_ttf fonts.
// CanvasGroups multiply the opacity below them; RectMask2D clips. While the context's focus
// navigator shows its ring (UI::FocusNavigator), the ring is drawn around the focused button, over
// the button and its children, in the navigator's colour and width.
//
// The walk hands what it finds, in screen pixels (y down) and in drawing order, to a `UIBackend`:
// SDL's renderer (one texture per text, remade when its text, size or font changes) or the OpenGL
// renderer (`GlFrameRenderer`: batched, text from a glyph atlas). Vector sprites are rasterised
// by the back-end at the pixel size they are drawn at (sliced ones at their own size times the
// screen pixels per border unit), one texture per sprite and size. SDL's back-end rasterises at
// most `RasterBudgetPixels` a frame while another size of the same sprite is at hand (an animated
// size draws that one scaled meanwhile; a sprite with no texture yet is always rasterised), and
// keeps textures of vector sprites for `KeepFrames` unseen frames, least recently drawn going
// first while together they exceed `CachePixels`; other textures go after the first frame they
// are not drawn in. The OpenGL back-end keeps vector textures for 600 unseen frames.
// SDL's back-end draws a `RenderCache` subtree with an opaque backdrop into one texture of its
// rectangle (at whole pixels) over the backdrop and copies that without blending in the frames
// after, as long as the subtree draws the same; a subtree that changes in two frames running is
// drawn as it is until it holds still, and one that sets a clip of its own is always drawn as it
// is. The OpenGL back-end draws those subtrees as they are.
// Textures of the SDL back-end belong to one SDL renderer; `ReleaseTextures` frees them before
// that renderer goes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Graphic.hpp"

namespace Engine {
class Context;
}

namespace Engine::UI {

class Canvas;
class FocusNavigator;
class Image;
class Sprite;
class Text;

struct UIVertex {
    float x = 0, y = 0;  // pixels, y down
    Color32 color;
    float u = 0, v = 0;  // across the sprite, v down
};

// One text to draw: `content` in `font` (opened at `pixelSize` from `fontPath`), white glyphs
// tinted by `color`, placed in the box at (`left`, `top`) of `width` x `height` pixels by its
// alignment (`column` 0..2 left to right, `row` 0..2 top to bottom). Texts holding a line break
// wrap at `wrap` pixels (whole words); other texts stay on one line.
struct UITextRun {
    const Text* text = nullptr;  // identity, for the back-end's caches
    const std::string* content = nullptr;
    TTF_Font* font = nullptr;
    const std::string* fontPath = nullptr;
    int pixelSize = 0;
    uint32_t wrap = 0;
    Color32 color;
    float left = 0, top = 0, width = 0, height = 0;
    int column = 0, row = 0;
};

// Where the walk's drawing goes, in order. `SetClip` bounds everything after it (the whole screen
// at the start of each canvas); blending is source-over throughout.
class UIBackend {
public:
    virtual ~UIBackend() = default;
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void SetClip(const SDL_Rect& clip) = 0;
    virtual void FillRect(const SDL_FRect& rect, Color32 color) = 0;
    // Triangles (three vertices each) textured by `sprite`'s pixels, or plain without one. A
    // vector sprite is rasterised at `rasterWidth` x `rasterHeight` (0 x 0 for raster sprites).
    // With `quads` the vertices are axis-aligned rectangles, six each (lower left, upper left,
    // upper right, lower left, upper right, lower right on the canvas).
    virtual void Triangles(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight,
                           bool quads, const UIVertex* vertices, std::size_t count) = 0;
    // A nine-sliced image: its pieces as `Triangles` quads. A back-end may compose them once at
    // their drawn size (`sliceKey` tells compositions of the same sprite and size apart) and draw
    // that whole; by default they are drawn as they are.
    virtual void SlicedImage(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight,
                             int sliceKey, const UIVertex* vertices, std::size_t count) {
        (void)sliceKey;
        Triangles(sprite, rasterWidth, rasterHeight, true, vertices, count);
    }
    virtual void DrawText(const UITextRun& run) = 0;
    // What a `RenderCache` subtree draws comes between `BeginCached` and `EndCached` (never
    // nested): `key` tells the subtrees apart from frame to frame, `rect` is the object's rectangle
    // in screen pixels, `backdrop` the colour under it. By default drawn as it comes.
    virtual void BeginCached(const void* key, const SDL_FRect& rect, Color32 backdrop) {
        (void)key, (void)rect, (void)backdrop;
    }
    virtual void EndCached() {}
};

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Returns the number of elements drawn.
    std::size_t Render(Context& context, SDL_Renderer* renderer);
    std::size_t Render(Context& context, UIBackend& backend);
    void ReleaseTextures();

    // Size in pixels of `text` at `pixelSize` with the font the text would use (0 x 0 without a font).
    SDL_Point MeasureText(Context& context, const Text& text, int pixelSize);

    // SDL's back-end: pixels of vector sprites rasterised per frame, beyond the first, while a
    // stand-in exists; frames an unseen vector texture is kept; pixels of vector textures kept.
    long RasterBudgetPixels = 4'000'000;
    int KeepFrames = 600;
    long CachePixels = 16'000'000;
    // Vector rasterisations of SDL's back-end so far (for tests and diagnostics).
    std::size_t Rasterisations() const { return rasterisations_; }
    // Subtrees SDL's back-end composed into their texture so far, and those it copied unchanged.
    std::size_t CacheCompositions() const { return cacheStats_[0]; }
    std::size_t CacheCopies() const { return cacheStats_[1]; }

private:
    enum class Part : uint8_t { Other, Image, Text, Group, Mask, Cache };
    Part PartOf(const Component& component);
    void Walk(Context& context, Transform& t, float alpha, const Canvas& canvas);
    void DrawImage(const Image& image, float alpha, const Canvas& canvas);
    void DrawText(Context& context, const Text& text, float alpha, const Canvas& canvas);
    void DrawRing(const GameObject& o);
    TTF_Font* Font(const std::string& path, int size);

    bool ttfReady_ = false;
    std::unique_ptr<UIBackend> sdl_;  // SDL's renderer, made for the renderer last drawn into
    SDL_Renderer* sdlRenderer_ = nullptr;
    UIBackend* backend_ = nullptr;  // during a Render
    // Looked up without copying names: fonts by (file, size), files by requested font (regular, bold).
    std::map<std::string, std::map<int, TTF_Font*>, std::less<>> fonts_;
    std::map<std::string, std::string, std::less<>> fontPaths_[2];
    const std::string& FontPath(Context& context, const Text& text);
    std::vector<Canvas*> canvases_;
    std::vector<SDL_Rect> clips_;
    std::vector<FillVertex> fill_;  // reused by every image
    std::vector<UIVertex> vertices_;
    std::size_t drawn_ = 0;
    const FocusNavigator* ring_ = nullptr;  // during a Render, while the ring shows
    uint64_t ringId_ = 0;
    const GameObject* ringPending_ = nullptr;  // the focused object inside a cached subtree
    std::size_t rasterisations_ = 0;
    std::size_t cacheStats_[2] = {0, 0};
    std::vector<std::pair<const std::type_info*, Part>> parts_;
    bool inCache_ = false;
};

}  // namespace Engine::UI
