#include "menus/MenuArt.hpp"

#include <exception>

#include "core/CatalogueAssets.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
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
    if (!holder.art) holder.art = std::make_unique<MenuArt>(context);
    return *holder.art;
}

MenuArt::MenuArt(Engine::Context& context) : context_(&context) {}
MenuArt::~MenuArt() = default;

std::shared_ptr<Engine::UI::Sprite> MenuArt::Cover(const TrackData& track) {
    if (!coversLoaded_) {
        coversLoaded_ = true;
        try {
            Engine::Resources& assets = context_->Assets();
            covers_ = SettingsAssets::LoadContentCavers(
                [&assets](const std::string& path) { return assets.LoadText(path); });
            const auto settings = Common::InstanceBox::Get<GameSettings>();
            if (covers_ && settings) {
                covers_->Initialize(settings->GetContent(true, CatalogueSource::For(*context_)));
                if (!Common::InstanceBox::Get<ContentCavers>()) Common::InstanceBox::Add(covers_);
                coverStore_ = std::make_unique<CoverArt::CoverStore>(assets, *covers_);
            }
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string("the song covers are not available: ") + e.what());
        }
    }
    return coverStore_ ? coverStore_->For(track) : nullptr;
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
