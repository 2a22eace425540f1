// The menu's look: its palette and the sprites of its rows and buttons ("art/NAME.svg" of the
// assets), loaded once per context and shared by every row. A sprite that is missing is null:
// its image then draws as a plain rectangle of its colour (the sprite library warns once).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine/ColorConversion.hpp"
#include "platform/ui/Graphic.hpp"

namespace Engine {
class Context;
namespace UI {
class AnimatorController;
class Sprite;
}  // namespace UI
}  // namespace Engine

namespace Lumenrun {

struct TrackData;
class ContentCavers;
namespace CoverArt {
class CoverStore;
}

struct MenuPalette {
    static constexpr Engine::Color Background{0.03f, 0.02f, 0.08f, 1.0f};
    static constexpr Engine::Color Panel{0.10f, 0.08f, 0.22f, 0.92f};
    static constexpr Engine::Color PanelEdge{0.30f, 0.90f, 1.00f, 0.35f};
    static constexpr Engine::Color Cyan{0.30f, 0.90f, 1.00f, 1.0f};
    static constexpr Engine::Color Pink{1.00f, 0.45f, 0.80f, 1.0f};
    static constexpr Engine::Color Gold{1.00f, 0.82f, 0.30f, 1.0f};
    static constexpr Engine::Color Violet{0.60f, 0.40f, 1.00f, 1.0f};
    static constexpr Engine::Color Text{0.92f, 0.95f, 1.00f, 1.0f};
    static constexpr Engine::Color TextDim{0.70f, 0.74f, 0.90f, 0.75f};
    static constexpr Engine::Color White{1, 1, 1, 1};
    static constexpr Engine::Color Dim{0.0f, 0.0f, 0.0f, 0.55f};

    // `c` with its alpha replaced by `a`.
    static constexpr Engine::Color WithAlpha(Engine::Color c, float a) {
        c.a = a;
        return c;
    }
};

class MenuArt {
public:
    // The shared art of `context` (made on first use).
    static MenuArt& Of(Engine::Context& context);

    explicit MenuArt(Engine::Context& context);
    ~MenuArt();

    // "art/" + name + ".svg"; null when the file is missing or unreadable.
    std::shared_ptr<Engine::UI::Sprite> Sprite(const std::string& name);
    // A sprite resource by its full path (covers); null when missing.
    std::shared_ptr<Engine::UI::Sprite> SpriteAt(const std::string& path);

    // The song's cover from the registered `ContentCavers` asset; null when there is none.
    std::shared_ptr<Engine::UI::Sprite> Cover(const TrackData& track);

    // Shared by every row's preview animation (the disco pulse), made by the first row.
    std::shared_ptr<Engine::UI::AnimatorController> Disco;

private:
    Engine::Context* context_;
    Engine::UI::SpriteLibrary sprites_;
    std::shared_ptr<ContentCavers> covers_;
    std::unique_ptr<CoverArt::CoverStore> coverStore_;
};

}  // namespace Lumenrun
