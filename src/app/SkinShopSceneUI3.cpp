/*
 * Builds the shared shop stage as version 3, without asking `Session`.
 */
#include "app/SkinShopScenes.hpp"

namespace Glowdash::App {

void BuildSkinShopSceneUI3(Engine::Context& ctx, const SceneSetup& setup) {
    BuildSkinShopStage(ctx, setup, "3");
}

}  // namespace Glowdash::App
