#include "menus/MenuArt.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

namespace {
struct MenuArtHolder {
    std::unique_ptr<MenuArt> art;
};
}  // namespace

MenuArt& MenuArt::Of(Engine::Context& context) {
    auto& holder = context.Services().GetOrCreate<MenuArtHolder>();
    if (!holder.art) holder.art = std::make_unique<MenuArt>(context);
    return *holder.art;
}

std::shared_ptr<Engine::UI::Sprite> MenuArt::Sprite(const std::string& name) {
    return SpriteAt("art/" + name + ".svg");
}

std::shared_ptr<Engine::UI::Sprite> MenuArt::SpriteAt(const std::string& path) {
    if (path.empty()) return nullptr;
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    std::shared_ptr<Engine::UI::Sprite> sprite;
    if (context_->Assets().Exists(path))
        sprite = Engine::UI::Sprite::Load(context_->Assets(), path);
    else
        Engine::Log::Info("menu art not found, drawn plain: " + path);
    sprites_.emplace(path, sprite);
    return sprite;
}

}  // namespace Lumenrun
