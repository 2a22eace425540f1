#include "app/HeroSkins.hpp"
#include "app/LaneLook.hpp"
#include "app/SkinShopScenes.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Session.hpp"
#include "menus/SkinShopController.hpp"
#include "menus/SkinShopScreen.hpp"
#include "platform/engine/Context.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Glowdash::App {

namespace {

class ShopBackOnEscape : public Lumenrun::ReceiverComponentOf<Engine::KeyPressedSignal> {
public:
    Lumenrun::SkinShopController* controller = nullptr;
    void HandleSignal(const Engine::KeyPressedSignal& signal) override {
        if (signal.key == Engine::Key::Escape && controller != nullptr) controller->OnClickBack();
    }
};

}  // namespace

void BuildSkinShopStage(Engine::Context& ctx, const SceneSetup& setup, const char* uiVersion) {
    AddStarterScene(ctx);
    auto look = std::make_shared<const Lumenrun::LaneLook>(Lumenrun::LaneLook::Make());

    // The play scene's view of the hero: from behind and above, the same sky and light.
    Engine::GameObject& cameraObject = ctx.CreateGameObject("Main Camera");
    cameraObject.SetTag(Engine::Camera::MainCameraTag);
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    look->DressCamera(camera);
    camera.FieldOfView = 40;
    // Looking down, the screen is all below the horizon: a deep violet night under the lane.
    camera.SkyMaterial = nullptr;
    camera.Ground = {0.07f, 0.02f, 0.15f, 1};
    // Looking down on the hop (as the play camera does, a little steeper), so the 2-unit jump
    // stays in the clear band between the header and the roll.
    cameraObject.transform().SetPosition({0, 6.8f, -6.7f});
    cameraObject.transform().SetLocalEulerAngles({46, 0, 0});

    // The lane under the preview: the tile it lands on and the next one (farther tiles would stand
    // under the header at this angle).
    for (const Engine::Vector3 at : {Engine::Vector3{0, 0, 0}, Engine::Vector3{1.6f, 0, 4}}) {
        Engine::GameObject& tile = ctx.CreateGameObject("StageTile");
        tile.transform().SetPosition(at);
        look->DressTile(tile);
    }
    Engine::GameObject& rig = ctx.CreateGameObject("StageDust");
    Engine::ParticleSystem& dust = look->AddDust(ctx, rig.transform());
    dust.RateOverTime = 25;

    Lumenrun::SkinShopScreenOptions options;
    options.UIVersion = uiVersion;
    options.SkipVideos = !setup.adsEnabled;
    options.SkinTemplate = [](const std::string& prefab) { return Lumenrun::HeroSkins::ForPrefab(prefab); };
    options.DressCamera = [look](Engine::Camera& c) { look->DressCamera(c); };
    options.PreviewPosition = {0, 0.45f, 0};
    Lumenrun::SkinShopController& controller = Lumenrun::BuildSkinShopScreen(ctx, options);
    ctx.CreateGameObject("BackOnEscape").AddComponent<ShopBackOnEscape>().controller = &controller;
}

void BuildSkinShopScene(Engine::Context& ctx, const SceneSetup& setup) {
    BuildSkinShopStage(ctx, setup, Lumenrun::Session::Instance().IsUI2() ? "2" : "1");
}

}  // namespace Glowdash::App
