// Drawable interface elements: images (with sprites, colour and fill) and text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine {
class Resources;
}

namespace Engine::UI {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

// A picture shared by the images that show it: either RGBA pixels (8 bits a channel, rows top to
// bottom) or an SVG document that the interface renderer rasterises at the pixel size it is
// drawn at, so that it stays sharp at any window size.
class Sprite {
public:
    Sprite(int width, int height, std::vector<uint32_t> rgba);  // 0xAARRGGBB pixels
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Reads an image resource: ".svg" as a vector picture (librsvg), anything else (PNG, JPEG,
    // ...) decoded with SDL2_image. Null, with a warning naming the path, when the resource is
    // missing or cannot be read.
    static std::shared_ptr<Sprite> Load(const Resources& resources, const std::string& path);
    // A vector picture from SVG text; `name` is used in the warning when the text is not a
    // readable SVG document (null then).
    static std::shared_ptr<Sprite> FromSvg(std::string_view svg, const std::string& name);
    // A filled circle (white inside, transparent outside, soft edge): round buttons, dots.
    static std::shared_ptr<Sprite> Circle(int diameter);

    // The picture's own size: the pixels of a raster, the document size of an SVG (in px).
    int Width() const { return width_; }
    int Height() const { return height_; }
    // A raster's pixels; a vector picture rasterised once at its own size.
    const std::vector<uint32_t>& Pixels() const;

    bool IsVector() const { return svg_ != nullptr; }
    // The picture at width x height pixels (0xAARRGGBB, not premultiplied). A vector picture is
    // rendered into that viewport the way its root's preserveAspectRatio says (stretched with
    // "none", centred without distortion by default); a raster is scaled to it (nearest pixel).
    // Empty for a size below 1 x 1.
    std::vector<uint32_t> Rasterize(int width, int height) const;

    // Nine-slice border in the picture's own units (left, bottom, right, top): the corners keep
    // their size, the edges stretch along, the centre both ways (ImageType::Sliced). SVG files
    // give it on their root as data-slice="left bottom right top".
    SpriteBorder border;
    std::string name;

private:
    struct SvgDocument;
    Sprite(std::unique_ptr<SvgDocument> svg, int width, int height);

    int width_, height_;
    mutable std::vector<uint32_t> pixels_;
    std::unique_ptr<SvgDocument> svg_;
};

// Sprites by resource path for a scene's widgets: each path is loaded once and shared, so rows
// that show the same picture share one texture per size; a missing or broken file is warned
// about once and stays null. `resources` must outlive the library.
class SpriteLibrary {
public:
    explicit SpriteLibrary(const Resources& resources) : resources_(resources) {}
    std::shared_ptr<Sprite> Get(const std::string& path);

private:
    const Resources& resources_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

// Base of the drawable elements: a colour (with opacity) and whether pointer events hit it.
// Colour and fade tweens work on every graphic, fill tweens on images.
class Graphic : public Component, public IColorTarget {
public:
    Color color{1, 1, 1, 1};
    bool RaycastTarget = true;

    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    float GetAlpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    // The rectangle of the object's RectTransform in screen pixels (y down); empty without one.
    Rect ScreenRect() const;
};

// Simple: the sprite stretched over the rectangle. Filled: a part of it (FillMethod). Sliced:
// nine-slice by the sprite's border, corners drawn at border x SliceScale canvas units (shrunk
// evenly when the rectangle is smaller than two borders).
enum class ImageType { Simple, Filled, Sliced };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Horizontal: Left, Right; Vertical: Bottom, Top; Radial360: Bottom, Right, Top, Left.
enum class FillOrigin {
    Left = 0,
    Right = 1,
    Bottom = 0,
    Top = 1,
    RadialBottom = 0,
    RadialRight = 1,
    RadialTop = 2,
    RadialLeft = 3
};

struct FillVertex {
    Vector2 position;  // in the units of the rectangle given
    Vector2 uv;        // 0..1 across the sprite, v down
};

class Image : public Graphic, public IFillTarget {
public:
    std::shared_ptr<Sprite> sprite;  // none: a plain rectangle of the colour
    ImageType Type = ImageType::Simple;
    FillMethod Method = FillMethod::Horizontal;
    int Origin = 0;  // a FillOrigin value for the method
    bool Clockwise = true;
    float SliceScale = 1;  // canvas units per sprite unit of a sliced image's border

    float GetFillAmount() const override { return fillAmount_; }
    // Kept within [0, 1].
    void SetFillAmount(float amount) override;

    // The triangles (three vertices each) covering the visible part of `rect` (y up): the whole
    // rectangle for simple images, the filled part for filled ones.
    std::vector<FillVertex> FillTriangles(const Rect& rect) const;
    // The same into `out` (cleared first), reusing its storage.
    void FillTriangles(const Rect& rect, std::vector<FillVertex>& out) const;

private:
    float fillAmount_ = 1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    Text() { RaycastTarget = false; }
    explicit Text(std::string content, int size = 36) : text(std::move(content)), FontSize(size) {
        RaycastTarget = false;
    }

    std::string text;
    int FontSize = 36;  // canvas units
    bool Bold = false;
    TextAnchor Alignment = TextAnchor::MiddleCenter;
    // A font file; empty: the shipped font (Lato, assets/fonts), else a system font (see FindFont).
    std::string FontFile;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

// The font to draw with: `requested` if it names a readable file; else the first .ttf under the
// assets' "fonts" folder; else DejaVu Sans (bold when asked) from the usual system folders; else
// any .ttf under /usr/share/fonts. None when there is no font at all.
std::optional<std::string> FindFont(const Resources& resources, const std::string& requested, bool bold);

}  // namespace Engine::UI
