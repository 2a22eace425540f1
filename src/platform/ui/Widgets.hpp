// Small builders for interface objects the scenes assemble: a rect under a parent, a text label
// on one, and an image on one.
#pragma once

#include <string>

#include "platform/engine/Context.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

// A new object `name` under `parent` with a rect anchored at `anchor` (both corners), placed at
// `position` from it, of `size` reference pixels.
RectTransform& Widget(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position,
                      Vector2 size);

// A text label on a new widget.
Text& Label(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
            std::string content, int fontSize, bool bold = false);

// An image of `color` (and `sprite`, when given) on a new widget; it takes no pointer events.
Image& Picture(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position,
               Vector2 size, Color color, std::shared_ptr<Sprite> sprite = nullptr);

// The same under the object of a rect.
inline RectTransform& Widget(Context& ctx, const char* name, RectTransform& parent, Vector2 anchor,
                             Vector2 position, Vector2 size) {
    return Widget(ctx, name, parent.transform(), anchor, position, size);
}
inline Text& Label(Context& ctx, const char* name, RectTransform& parent, Vector2 anchor, Vector2 position,
                   Vector2 size, std::string content, int fontSize, bool bold = false) {
    return Label(ctx, name, parent.transform(), anchor, position, size, std::move(content), fontSize, bold);
}
inline Image& Picture(Context& ctx, const char* name, RectTransform& parent, Vector2 anchor, Vector2 position,
                      Vector2 size, Color color, std::shared_ptr<Sprite> sprite = nullptr) {
    return Picture(ctx, name, parent.transform(), anchor, position, size, color, std::move(sprite));
}

}  // namespace Engine::UI
