/*
 * Hands out the menu's sprites and song covers, one shared instance per context. Plain sprites go
 * through the sprite library, covers through a store that is built on the first request that finds
 * the cover asset registered.
 */
#include "menus/MenuArt.hpp"

#include "core/ContentCavers.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Graphic.hpp"
#include "presentation/CoverArt.hpp"

namespace Lumenrun {

namespace {
struct MenuArtHolder {
    std::unique_ptr<MenuArt> art;
};
}  // namespace

MenuArt& MenuArt::Of(Engine::Context& context) {
    auto& holder = context.Services().GetOrCreate<MenuArtHolder>();
    // The service holder is made without arguments, so the art, which needs the context, is filled
    // in afterwards.
    if (!holder.art) holder.art = std::make_unique<MenuArt>(context);
    return *holder.art;
}

MenuArt::MenuArt(Engine::Context& context) : context_(&context), sprites_(context.Assets()) {}
// Defined here because `CoverStore` is only forward declared in the header, and `unique_ptr` needs
// the full type to delete it.
MenuArt::~MenuArt() = default;

std::shared_ptr<Engine::UI::Sprite> MenuArt::Cover(const TrackData& track) {
    // The registered cover store (the menu scenes register it); read once it is there.
    if (!coverStore_) {
        covers_ = Common::InstanceBox::Get<ContentCavers>();
        if (!covers_) return nullptr;
        coverStore_ = std::make_unique<CoverArt::CoverStore>(context_->Assets(), *covers_);
    }
    return coverStore_->For(track);
}

std::shared_ptr<Engine::UI::Sprite> MenuArt::Sprite(const std::string& name) {
    return SpriteAt("art/" + name + ".svg");
}

std::shared_ptr<Engine::UI::Sprite> MenuArt::SpriteAt(const std::string& path) {
    return path.empty() ? nullptr : sprites_.Get(path);
}

}  // namespace Lumenrun
