// The menu scenes of the interface versions: "MenuScene" (versions 1 and 2; the rows switch their
// artwork by `Session.UIVersion`) and "MenuSceneUI3". Each is the StarterScene, the menu screen
// (menus/MenuScreen) with its controller, and Esc to quit. Runs without ads (`--no-ads`) give
// rewards at once.
#pragma once

#include "app/SceneFlow.hpp"

namespace Glowdash::App {

void BuildMenuScene(Engine::Context& ctx, const SceneSetup& setup);
void BuildMenuSceneUI3(Engine::Context& ctx, const SceneSetup& setup);

}  // namespace Glowdash::App
