/*
 * Assembles the menu for interface versions 1 and 2; the session is asked once per build, and any
 * session that is not UI2 gets "1".
 */
#include "app/CoverAssets.hpp"
#include "app/MenuScenes.hpp"
#include "core/Session.hpp"
#include "menus/MenuScreen.hpp"

namespace Glowdash::App {

void BuildMenuScene(Engine::Context& ctx, const SceneSetup& setup) {
    AddStarterScene(ctx);
    AddQuitOnEscape(ctx);
    EnsureContentCavers(ctx);
    Lumenrun::MenuScreenOptions options;
    options.UIVersion = Lumenrun::Session::Instance().IsUI2() ? "2" : "1";
    options.SkipVideos = !setup.adsEnabled;
    Lumenrun::BuildMenuScreen(ctx, options);
}

}  // namespace Glowdash::App
