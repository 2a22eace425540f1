// The skin-shop scenes: "SkinShopScene" (interface versions 1 and 2) and "SkinShopSceneUI3". Each
// is the StarterScene, the 3D stage (the lane's camera and look, two lane tiles with the
// preview holder hopping over the first one, the dust of the play scene), the shop screen
// (menus/SkinShopScreen) over it, with the hero templates of `HeroSkins`, and Esc back to the
// menu. Runs without ads (`--no-ads`) grant video skins at once.
#pragma once

#include "app/SceneFlow.hpp"

namespace Glowdash::App {

void BuildSkinShopScene(Engine::Context& ctx, const SceneSetup& setup);
void BuildSkinShopSceneUI3(Engine::Context& ctx, const SceneSetup& setup);

// The shared part of both: the stage and the screen of interface version `uiVersion`.
void BuildSkinShopStage(Engine::Context& ctx, const SceneSetup& setup, const char* uiVersion);

}  // namespace Glowdash::App
