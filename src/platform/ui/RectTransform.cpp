/*
 * Turns anchors, pivot, size delta, offset and local scale into rectangles in local space, canvas
 * units and screen pixels, and gives the canvas its scale and size. Nothing is stored: a query
 * walks up the parents again, so changed fields show at once. Resolve does that walk, WorldFrame
 * and WorldRect take their results from it, and ScreenRect converts WorldRect with the canvas's
 * scale factor and the screen height.
 */
#include "platform/ui/RectTransform.hpp"

#include <cmath>

#include "platform/engine/Context.hpp"

namespace Engine::UI {

RectTransform* RectTransform::ParentRect() const {
    // An object with its own canvas is a layout root, even when it sits below other rectangles.
    if (GetComponent<Canvas>() != nullptr) return nullptr;
    for (Transform* t = transform().Parent(); t != nullptr; t = t->Parent())
        if (auto* r = t->gameObject().GetComponent<RectTransform>()) return r;
    return nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

Vector2 RectTransform::SizeIn(const Rect& p) const {
    // A share of the parent plus a fixed amount: anchors 0.25 to 0.75 in a parent 400 wide, with a
    // SizeDelta of -20, give 0.5 * 400 - 20 = 180.
    return {(AnchorMax.x - AnchorMin.x) * p.width + SizeDelta.x,
            (AnchorMax.y - AnchorMin.y) * p.height + SizeDelta.y};
}

Rect RectTransform::LocalRect() const {
    if (auto* canvas = GetComponent<Canvas>()) {
        Vector2 s = canvas->Size();
        return {-Pivot.x * s.x, -Pivot.y * s.y, s.x, s.y};
    }
    RectTransform* parent = ParentRect();
    Rect p;
    if (parent != nullptr) {
        p = parent->LocalRect();
    } else if (Canvas* canvas = GetCanvas()) {
        Vector2 s = canvas->Size();
        p = {0, 0, s.x, s.y};
    }
    Vector2 size = SizeIn(p);
    return {-Pivot.x * size.x, -Pivot.y * size.y, size.x, size.y};
}

void RectTransform::Resolve(Frame& frame, Rect& local) const {
    if (auto* canvas = GetComponent<Canvas>()) {
        Vector2 size = canvas->Size();
        frame = {{Pivot.x * size.x, Pivot.y * size.y}, {1, 1}};
        local = {-Pivot.x * size.x, -Pivot.y * size.y, size.x, size.y};
        return;
    }
    RectTransform* parent = nullptr;
    for (Transform* t = transform().Parent(); t != nullptr && parent == nullptr; t = t->Parent())
        parent = t->gameObject().GetComponent<RectTransform>();
    Frame pf{{0, 0}, {1, 1}};
    Rect p;
    if (parent != nullptr) {
        parent->Resolve(pf, p);  // the parent's frame and rectangle in one walk up
    } else if (Canvas* canvas = GetCanvas()) {
        Vector2 size = canvas->Size();
        p = {0, 0, size.x, size.y};
    }
    Vector3 s3 = transform().LocalScale();
    Vector2 aMin{p.x + AnchorMin.x * p.width, p.y + AnchorMin.y * p.height};
    Vector2 aMax{p.x + AnchorMax.x * p.width, p.y + AnchorMax.y * p.height};
    // With p.x = -200, a parent width of 400 and both anchors at 0.5, aMin.x and aMax.x are 0, so
    // the pivot lands at AnchoredPosition.x in the parent's pivot space.
    Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * Pivot.x + AnchoredPosition.x,
                     aMin.y + (aMax.y - aMin.y) * Pivot.y + AnchoredPosition.y};
    frame = {pf.Map(pivotPos), {pf.scale.x * s3.x, pf.scale.y * s3.y}};
    Vector2 size = SizeIn(p);
    local = {-Pivot.x * size.x, -Pivot.y * size.y, size.x, size.y};
}

RectTransform::Frame RectTransform::WorldFrame() const {
    Frame f;
    Rect r;
    Resolve(f, r);
    return f;
}

Rect RectTransform::WorldRect() const {
    Frame f;
    Rect r;
    Resolve(f, r);
    Vector2 a = f.Map({r.x, r.y}), b = f.Map({r.XMax(), r.YMax()});
    // A negative scale swaps the mapped corners; min and abs keep the size positive.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect RectTransform::ScreenRect() const {
    Rect w = WorldRect();
    Canvas* canvas = GetCanvas();
    float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    float screenH = canvas != nullptr ? static_cast<float>(canvas->ScreenHeight()) : 0.0f;
    // The rectangle's top edge becomes y, since screen y grows downwards.
    return {w.x * scale, screenH - w.YMax() * scale, w.width * scale, w.height * scale};
}

float Canvas::ScaleFactor() const {
    if (!ScaleWithScreenSize) return ConstantScaleFactor > 0 ? ConstantScaleFactor : 1.0f;
    const Screen& screen = GetContext().GetScreen();
    float rw = ReferenceResolution.x > 0 ? ReferenceResolution.x : 1,
          rh = ReferenceResolution.y > 0 ? ReferenceResolution.y : 1;
    float m = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms multiplies powers: a 2160 x 1920 screen against 1080 x 1920 with m = 0.5
    // gives logarithms 1 and 0, hence 2^0.5, about 1.41.
    float lw = std::log2(static_cast<float>(screen.Width()) / rw),
          lh = std::log2(static_cast<float>(screen.Height()) / rh);
    return std::exp2(lw * (1 - m) + lh * m);
}

Vector2 Canvas::Size() const {
    const Screen& screen = GetContext().GetScreen();
    float s = ScaleFactor();
    return {static_cast<float>(screen.Width()) / s, static_cast<float>(screen.Height()) / s};
}

int Canvas::ScreenHeight() const {
    return GetContext().GetScreen().Height();
}

Vector2 Canvas::CanvasToScreen(Vector2 c) const {
    float s = ScaleFactor();
    return {c.x * s, static_cast<float>(ScreenHeight()) - c.y * s};
}

Vector2 Canvas::ScreenToCanvas(Vector2 p) const {
    float s = ScaleFactor();
    return {p.x / s, (static_cast<float>(ScreenHeight()) - p.y) / s};
}

}  // namespace Engine::UI
