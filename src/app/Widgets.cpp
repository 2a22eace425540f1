/*
 * Creates interface elements as child objects of a given parent, with Label building on Widget so
 * that both share one placement rule.
 */
#include "app/Widgets.hpp"

namespace Glowdash::App {

Engine::UI::RectTransform& Widget(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                                  Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size) {
    auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<Engine::UI::RectTransform>();
    // Both anchors get the same point, so the rectangle does not stretch with its parent and
    // SizeDelta can carry the full size.
    rect.SetAnchors(anchor, anchor);
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
    return rect;
}

Engine::UI::Text& Label(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                        Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size,
                        std::string content, int fontSize, bool bold) {
    auto& text = Widget(ctx, name, parent, anchor, position, size)
                     .gameObject()
                     .AddComponent<Engine::UI::Text>(std::move(content), fontSize);
    text.Bold = bold;
    return text;
}

}  // namespace Glowdash::App
