// Small builders for interface objects the scenes assemble: a rect under a parent and a text
// label on one.
#pragma once

#include <string>

#include "platform/engine/Context.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Glowdash::App {

// A new object `name` under `parent` with a rect anchored at `anchor` (both corners), placed at
// `position` from it, of `size` reference pixels.
Engine::UI::RectTransform& Widget(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                                  Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size);

// A text label on a new widget.
Engine::UI::Text& Label(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                        Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size,
                        std::string content, int fontSize, bool bold = false);

}  // namespace Glowdash::App
