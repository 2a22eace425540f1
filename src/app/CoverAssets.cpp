/*
 * Publishes one cover store per registry, and only once it is fully usable. Loading, binding to
 * the catalogue and mapping run in that order, and the first one that throws ends the attempt with
 * a warning.
 */
#include "app/CoverAssets.hpp"

#include <exception>
#include <memory>
#include <string>

#include "app/PlayScene.hpp"
#include "core/CatalogueAssets.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"

namespace Glowdash::App {

void EnsureContentCavers(Engine::Context& context) {
    if (Common::InstanceBox::Get<Lumenrun::ContentCavers>()) return;
    EnsurePlayServices(context);
    Engine::Resources& assets = context.Assets();
    try {
        auto covers = Lumenrun::SettingsAssets::LoadContentCavers(
            [&assets](const std::string& path) { return assets.LoadText(path); });
        covers->Source = Lumenrun::CatalogueSource::For(context);
        covers->Initialize();  // fails here rather than inside the registry
        // Added last, so a failed step registers nothing and a later call tries again.
        Common::InstanceBox::Add(covers);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the song covers do not load; songs are shown without covers: ") +
                             e.what());
    }
}

}  // namespace Glowdash::App
