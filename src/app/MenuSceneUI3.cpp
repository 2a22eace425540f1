/*
 * Assembles the menu with the interface version fixed at "3", without asking the session; a run
 * without ads sets SkipVideos.
 */
#include "app/CoverAssets.hpp"
#include "app/MenuScenes.hpp"
#include "menus/MenuScreen.hpp"

namespace Glowdash::App {

void BuildMenuSceneUI3(Engine::Context& ctx, const SceneSetup& setup) {
    AddStarterScene(ctx);
    AddQuitOnEscape(ctx);
    EnsureContentCavers(ctx);
    Lumenrun::MenuScreenOptions options;
    options.UIVersion = "3";
    options.SkipVideos = !setup.adsEnabled;
    Lumenrun::BuildMenuScreen(ctx, options);
}

}  // namespace Glowdash::App
