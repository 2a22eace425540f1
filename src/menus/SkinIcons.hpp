// The skin shop's icons: each skin drawn offscreen from its own hero template, so the icon always
// shows the look the hero has in play. Rendered once per context (kept in memory across visits
// to the shop) and shared.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/Template.hpp"

namespace Engine {
class Camera;
class Context;
namespace UI {
class Sprite;
}
}  // namespace Engine

namespace Lumenrun {

struct Skin;

class SkinIcons {
public:
    static constexpr int IconPixels = 256;

    using TemplateFor = std::function<std::shared_ptr<const Engine::Template>(const std::string& prefab)>;
    using DressCamera = std::function<void(Engine::Camera&)>;

    // The icons of `context` (made on first use).
    static SkinIcons& Of(Engine::Context& context);

    // The icon of `skin`: its template (by `Prefab`) under a camera far from the scene, drawn at
    // IconPixels square; null when it has no template or nothing could be drawn. `dress` gives
    // the camera the scene's look (sky, fade).
    std::shared_ptr<Engine::UI::Sprite> For(Engine::Context& context, const Skin& skin,
                                            const TemplateFor& templates, const DressCamera& dress = {});

    // How many icons were drawn (each prefab once).
    int Drawn() const { return drawn_; }

private:
    std::map<std::string, std::shared_ptr<Engine::UI::Sprite>, std::less<>> icons_;
    int drawn_ = 0;
};

}  // namespace Lumenrun
