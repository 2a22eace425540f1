// Drawable interface elements: images (with sprites, colour and fill) and text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine {
class Resources;
}

namespace Engine::UI {

// An RGBA picture (8 bits a channel, rows top to bottom), shared by the images that show it.
class Sprite {
public:
    Sprite(int width, int height, std::vector<uint32_t> rgba);  // 0xAARRGGBB pixels

    // Decodes a PNG/JPEG/... resource with SDL2_image; null (and a warning logged) when missing
    // or unreadable.
    static std::shared_ptr<Sprite> Load(const Resources& resources, const std::string& path);
    // A filled circle (white inside, transparent outside, soft edge): round buttons, dots.
    static std::shared_ptr<Sprite> Circle(int diameter);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    std::string name;

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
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

enum class ImageType { Simple, Filled };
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
    // A font file; empty: the shipped font, else a system font (see FindFont).
    std::string FontFile;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

// The font to draw with: `requested` if it names a readable file; else the first .ttf under the
// assets' "fonts" folder; else DejaVu Sans (bold when asked) from the usual system folders; else
// any .ttf under /usr/share/fonts. None when there is no font at all.
std::optional<std::string> FindFont(const Resources& resources, const std::string& requested, bool bold);

}  // namespace Engine::UI
