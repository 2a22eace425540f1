/*
 * Widget makes the object and its rect; Label and Picture call it, then add their graphic to that
 * same object. Each returns the component it added last, so a caller can go on adjusting it.
 */
#include "platform/ui/Widgets.hpp"

namespace Engine::UI {

RectTransform& Widget(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position,
                      Vector2 size) {
    auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<RectTransform>();
    // One point serves as both corners, so the rect does not stretch with its parent and SizeDelta
    // is its whole size.
    rect.SetAnchors(anchor, anchor);
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
    return rect;
}

Text& Label(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
            std::string content, int fontSize, bool bold) {
    auto& text = Widget(ctx, name, parent, anchor, position, size)
                     .gameObject()
                     .AddComponent<Text>(std::move(content), fontSize);
    text.Bold = bold;
    return text;
}

Image& Picture(Context& ctx, const char* name, Transform& parent, Vector2 anchor, Vector2 position,
               Vector2 size, Color color, std::shared_ptr<Sprite> sprite) {
    auto& image = Widget(ctx, name, parent, anchor, position, size).gameObject().AddComponent<Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    image.RaycastTarget = false;
    return image;
}

}  // namespace Engine::UI
