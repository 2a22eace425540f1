// Screen-space layout: canvases and rect transforms.
//
// Canvas units: origin at the canvas's bottom-left corner, x right, y up; one canvas unit is
// `Canvas::ScaleFactor()` screen pixels. A `RectTransform` places its object's rectangle inside
// its parent's rectangle (the nearest ancestor with a RectTransform; the canvas for its root):
// - the anchors (`AnchorMin`, `AnchorMax`, fractions of the parent's rectangle) give the
//   reference box; the size is that box's size plus `SizeDelta`;
// - the pivot (fraction of the own rectangle) sits at the reference point
//   lerp(anchor box min, max, `Pivot`) plus `AnchoredPosition`;
// - the object's Transform local scale (x, y) scales the rectangle about its pivot, and
//   everything under it.
// Rotation is not part of the layout.
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Engine::UI {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= XMax() && p.y >= y && p.y <= YMax(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Canvas;

class RectTransform : public Component {
public:
    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 Pivot{0.5f, 0.5f};
    Vector2 AnchoredPosition{};
    Vector2 SizeDelta{100, 100};

    // Both anchors at once.
    void SetAnchors(Vector2 min, Vector2 max) {
        AnchorMin = min;
        AnchorMax = max;
    }
    // Fills the parent: anchors 0..1, no size delta, no offset.
    void Stretch() {
        SetAnchors({0, 0}, {1, 1});
        SizeDelta = {0, 0};
        AnchoredPosition = {0, 0};
    }

    Vector2 GetAnchoredPosition() const { return AnchoredPosition; }
    void SetAnchoredPosition(Vector2 p) { AnchoredPosition = p; }

    // The rectangle in its own space, relative to the pivot.
    Rect LocalRect() const;
    // The rectangle in canvas units (after every scale above and at this object).
    Rect WorldRect() const;
    // The same in screen pixels, y down (origin at the top-left corner of the screen).
    Rect ScreenRect() const;

    // The parent's RectTransform, or null at the root of a canvas.
    RectTransform* ParentRect() const;
    // The canvas this rectangle belongs to (nearest ancestor canvas), or null.
    Canvas* GetCanvas() const;

    // Maps from this rectangle's pivot space to canvas units.
    struct Frame {
        Vector2 origin;  // canvas position of the pivot
        Vector2 scale;   // canvas units per local unit
        Vector2 Map(Vector2 local) const {
            return {origin.x + local.x * scale.x, origin.y + local.y * scale.y};
        }
    };
    Frame WorldFrame() const;

private:
    Vector2 SizeIn(const Rect& parentLocal) const;
    // WorldFrame and LocalRect together, in one walk up the parents.
    void Resolve(Frame& frame, Rect& local) const;
};

// The root of a screen-space interface. Put it on an object with a RectTransform; the canvas
// covers the screen. Scaling: with `ScaleWithScreenSize`, the scale factor is
// (w / ref.w)^(1-m) * (h / ref.h)^m with m = `MatchWidthOrHeight` (0: match width, 1: height);
// otherwise `ConstantScaleFactor`. Canvases draw in `SortingOrder`, lowest first, then in
// creation order.
class Canvas : public Component {
public:
    bool ScaleWithScreenSize = true;
    Vector2 ReferenceResolution{1080, 1920};
    float MatchWidthOrHeight = 0.5f;
    float ConstantScaleFactor = 1;
    int SortingOrder = 0;

    float ScaleFactor() const;
    // Canvas size in canvas units.
    Vector2 Size() const;
    int ScreenHeight() const;
    // Canvas units to screen pixels (y down) and back.
    Vector2 CanvasToScreen(Vector2 canvas) const;
    Vector2 ScreenToCanvas(Vector2 screenYDown) const;
};

// Multiplies the opacity of everything under its object; `BlocksRaycasts` false lets pointer
// events pass through that subtree, `Interactable` false disables its buttons.
class CanvasGroup : public Component {
public:
    float Alpha = 1;
    bool BlocksRaycasts = true;
    bool Interactable = true;

    float GetAlpha() const { return Alpha; }
    void SetAlpha(float a) { Alpha = a; }
};

// Clips the drawing of everything under its object to its rectangle (a scroll list's viewport).
class RectMask2D : public Component {};

// Promises that what lies under its object's rectangle is the opaque colour `Backdrop`, so that a
// renderer may draw the subtree (the object's graphics and its children) once into a picture of
// that rectangle over the backdrop and copy it without blending while the subtree draws the same
// (compared every frame). What the subtree draws outside the rectangle may then be cut off. With a
// translucent backdrop, or inside another such subtree, it changes nothing.
class RenderCache : public Component {
public:
    Color Backdrop{0, 0, 0, 1};
};

}  // namespace Engine::UI
