/*
 * Builds the scene in which a song is played, and makes sure the shared settings and object pool
 * exist before they are read. RegisterPlayScene stores a builder under the scene's name; when it
 * runs, it creates the starter object, camera, hero, track views, sound, spawner, effects,
 * controller, input surface and HUD, in an order set by which part needs a reference to which. The
 * parts are joined by raw pointers and callbacks, so they count on living in the same scene. With
 * autoplay a bot is wired to the controller and input; without it, a rejected song leads back to
 * the menu.
 */
#include "app/PlayScene.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/AutoplayBot.hpp"
#include "app/CoverAssets.hpp"
#include "app/HeroSkins.hpp"
#include "app/LaneLook.hpp"
#include "app/PlayEffects.hpp"
#include "app/PlayHud.hpp"
#include "app/SceneFlow.hpp"
#include "app/TrackViews.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Signals.hpp"
#include "core/Tools.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/Pool.hpp"
#include "gameplay/SoundEngine.hpp"
#include "gameplay/SoundEnginePort.hpp"
#include "menus/TrackOfferRows.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "presentation/UISecondChance.hpp"
#include "services/StarterScene.hpp"

namespace Glowdash::App {

using Lumenrun::GameController;
using Lumenrun::KelSpawner;

namespace {

constexpr float kCameraHeight = 6.0f;
constexpr float kCameraBehind = 9.0f;

// Keeps what the controller talks to alive as long as the play object.
class PlayPorts : public Engine::Component {
public:
    // Owned here because GameController gets only a raw pointer to it; replacing or resetting it
    // would leave the controller with a dangling pointer.
    std::unique_ptr<Lumenrun::SoundEnginePort> sound;
};

// Follows the hero along z only: x stays 0 and the height stays fixed, so steering sideways does
// not swing the view. A hero at z 20 puts the camera at (0, 6, 11).
class CameraFollow : public Engine::Component {
public:
    // Not owned. While it is null the camera stays where it was placed.
    Engine::Transform* hero = nullptr;

protected:
    void LateUpdate() override {
        if (hero == nullptr) return;
        const Engine::Vector3 p = hero->Position();
        transform().SetPosition({0, kCameraHeight, p.z - kCameraBehind});
    }
};

// The player's input: a transparent full-screen surface taking the pointer, and the steering hint
// (a line in a panel near the bottom) the first touch hides.
Lumenrun::InputController& CreateInputSurface(Engine::Context& ctx) {
    using namespace Engine::UI;
    auto& canvasObject = ctx.CreateGameObject("InputCanvas");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    // The positions and sizes below are in units of this reference size, not in window pixels.
    canvas.ReferenceResolution = {1280, 720};
    canvasObject.AddComponent<RectTransform>();

    auto& surface = ctx.CreateGameObject("InputSurface", &canvasObject.transform());
    surface.AddComponent<RectTransform>().Stretch();
    surface.AddComponent<Image>().color = {0, 0, 0, 0};
    auto& input = surface.AddComponent<Lumenrun::InputController>();

    auto& panel = ctx.CreateGameObject("InputPanel", &surface.transform());
    auto& panelRect = panel.AddComponent<RectTransform>();
    // Both anchors sit on the bottom centre, so SizeDelta is the panel's whole size (420 by 12)
    // and AnchoredPosition lifts it from the bottom edge.
    panelRect.SetAnchors({0.5f, 0}, {0.5f, 0});
    panelRect.AnchoredPosition = {0, 90};
    panelRect.SizeDelta = {420, 12};
    auto& line = ctx.CreateGameObject("InputLine", &panel.transform());
    line.AddComponent<RectTransform>().Stretch();
    auto& lineImage = line.AddComponent<Image>();
    lineImage.color = {1, 1, 1, 0.8f};
    // The line lies over the input surface; with raycasts off, a press that lands on it still
    // reaches the surface.
    lineImage.RaycastTarget = false;
    input.InputLine = &lineImage;
    auto& hint = ctx.CreateGameObject("InputHint", &panel.transform());
    auto& hintRect = hint.AddComponent<RectTransform>();
    hintRect.SetAnchors({0.5f, 0}, {0.5f, 0});
    hintRect.AnchoredPosition = {0, -30};
    hintRect.SizeDelta = {700, 40};
    auto& hintText = hint.AddComponent<Text>("click and drag left and right to steer", 28);
    hintText.color = {1, 1, 1, 0.85f};
    input.InputHint = &hintText;
    return input;
}

// The sound engine's values authored with the scene ("settings/SoundEngine"): the song's starting
// `Pitch` and the `PitchInrease` added at every loop. Without the asset the fresh values stay.
void AuthorSoundEngine(Engine::Context& context, Lumenrun::SoundEngine& sound) {
    Engine::Resources& assets = context.Assets();
    // Each value falls back to the one already in `sound`, so an asset with just one of the keys
    // changes just that field. A value of the wrong type throws and ends in the warning; a Pitch
    // read before that stays applied.
    try {
        const nlohmann::json json = Lumenrun::SettingsAssets::LoadJson(
            [&assets](const std::string& path) { return assets.LoadText(path); }, "SoundEngine");
        sound.Pitch = json.value("Pitch", sound.Pitch);
        // The key must be spelled exactly as in the asset: a key that does not match raises no
        // error and quietly keeps the old value.
        sound.PitchInrease = json.value("PitchInrease", sound.PitchInrease);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("sound engine settings not read: ") + e.what());
    }
}

}  // namespace

void EnsurePlayServices(Engine::Context& context) {
    // Settings already in the box are kept as they are, so repeated calls are cheap and do not
    // undo changes. It also means the overrides count only for settings loaded here.
    if (!Common::InstanceBox::Get<Lumenrun::GameSettings>()) {
        Engine::Resources& assets = context.Assets();
        auto settings = Lumenrun::SettingsAssets::LoadGameSettings(
            [&assets](const std::string& path) { return assets.LoadText(path); });
        // The override can only switch the flag on; when it is false, the loaded value stands.
        if (const auto* overrides = context.Services().Find<GameSettingsOverrides>();
            overrides != nullptr && overrides->IsContentTool)
            settings->IsContentTool = true;
        // Added after the override, so readers that take the settings from the box see the final
        // flag.
        Common::InstanceBox::Add(settings);
    }
    if (!Common::InstanceBox::Get<Lumenrun::Pool>())
        Common::InstanceBox::Add(std::make_shared<Lumenrun::Pool>());
}

std::optional<std::string> FirstCatalogueSong(Engine::Context& context) {
    EnsurePlayServices(context);
    try {
        auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        const Lumenrun::ContentPack& content =
            settings->GetContent(false, Lumenrun::CatalogueSource::For(context));
        // The id is copied into the result, so the caller does not depend on the catalogue staying
        // loaded.
        if (!content.TrackPack.empty()) return content.TrackPack.front().SongId;
        Engine::Log::Warning("the catalogue has no songs");
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the catalogue does not load: ") + e.what());
    }
    return std::nullopt;
}

// A missing map and an empty name both give the default. The session is asked on each call, so the
// answer follows its current map.
std::string PlaySceneName() {
    auto scenes = Lumenrun::Session::Instance().ScenesMap();
    return scenes && !scenes->GameScene.empty() ? scenes->GameScene : "GameScene";
}

void RegisterPlayScene(Engine::Context& context, std::optional<AutoplayOptions> autoplay,
                       AutoplayOutcome* outcome) {
    // Needed before any scene is built, and repeated in the starter step below; the second call
    // does nothing when both services are still there.
    EnsurePlayServices(context);
    // The builder runs later than this call, so it holds its own copy of the options. `outcome` is
    // copied only as a pointer.
    context.Scenes().Register(PlaySceneName(), [autoplay, outcome](Engine::Context& ctx) {
        ctx.CreateGameObject("StarterScene")
            .AddComponent<Lumenrun::StarterScene>(ctx, std::vector<std::function<void()>>{[&ctx] {
                                                      EnsurePlayServices(ctx);
                                                      // The finish screen's song rows show covers (interface
                                                      // 2).
                                                      EnsureContentCavers(ctx);
                                                  }});
        Engine::GameObject& cameraObject = ctx.CreateGameObject("Main Camera");
        auto& camera = cameraObject.AddComponent<Engine::Camera>();
        // The same place CameraFollow computes for a hero at z 0, so the view does not jump when
        // following begins.
        cameraObject.transform().SetPosition({0, kCameraHeight, -kCameraBehind});
        cameraObject.transform().SetLocalEulerAngles({20, 0, 0});

        Engine::GameObject& hero = ctx.CreateGameObject("Hero");
        hero.SetTag("Hero");
        cameraObject.AddComponent<CameraFollow>().hero = &hero.transform();

        // Headless runs dress the same views as windowed ones: a screenshot shows what the window would.
        auto look = std::make_shared<const Lumenrun::LaneLook>(Lumenrun::LaneLook::Make());
        look->DressCamera(camera);
        Lumenrun::TrackPointScript* trackPoint =
            &Lumenrun::TrackViews::CreateTrackPoint(ctx, nullptr, look.get());
        Engine::GameObject& play = ctx.CreateGameObject("GameController");
        auto& ports = play.AddComponent<PlayPorts>();
        auto& sound = play.AddComponent<Lumenrun::SoundEngine>();
        // Done on the bare component, before the port and the effects receive it.
        AuthorSoundEngine(ctx, sound);
        sound.DefaultOrbsBell = ctx.Audio().LoadClip(OrbBellResource);
        ports.sound = std::make_unique<Lumenrun::SoundEnginePort>(sound);
        auto& spawner = play.AddComponent<KelSpawner>();
        Lumenrun::TrackViews::Assign(spawner, trackPoint, look);
        const PlayEffects effects = AddPlayEffects(ctx, play, hero.transform(), *look, sound);
        // Made early but filled in at the end, once the input surface and HUD it points to exist.
        // Null means a person plays.
        AutoplayBot* bot = autoplay ? &play.AddComponent<AutoplayBot>() : nullptr;
        auto& controller = play.AddComponent<GameController>();
        controller.soundEngine = ports.sound.get();
        controller.colorController = effects.colorPort;
        controller.fxController = effects.fxPort;
        controller.HeroFinishFXPrefab = Lumenrun::TrackViews::HeroFinish(look);
        controller.SkinTemplate = [](const std::string& prefab) {
            return Lumenrun::HeroSkins::ForPrefab(prefab);
        };
        controller.mainCamera = &cameraObject.transform();
        // The callbacks hold the camera by reference, which works because camera and controller
        // belong to the same scene.
        controller.GetFieldOfView = [&camera] { return camera.GetFieldOfView(); };
        controller.SetFieldOfView = [&camera](float fov) { camera.SetFieldOfView(fov); };
        Lumenrun::InputController& input = CreateInputSurface(ctx);
        // The finish screen offers songs in the menu's rows.
        if (ctx.Services().Find<Lumenrun::ITrackOfferRows>() == nullptr)
            ctx.Services().Add<Lumenrun::ITrackOfferRows>(
                std::make_shared<Lumenrun::MenuTrackOfferRows>(ctx));
        // The bot's runs show the HUD too: a headless screenshot shows what the window would.
        const PlayHud hud = CreatePlayHud(ctx, controller);
        if (bot != nullptr) {
            bot->controller = &controller;
            bot->spawner = &spawner;
            bot->input = &input;
            // Reading the optional is valid here: `bot` is non-null only when `autoplay` has a
            // value.
            bot->options = *autoplay;
            bot->outcome = outcome;
            bot->secondChanceScreen = &hud.secondChance->gameObject();
            controller.OnRejected = [bot](const std::string& error) { bot->Reject(error); };
        } else {
            // Back to the menu, saying why.
            controller.OnRejected = [&ctx](const std::string& error) {
                BackToMenu(ctx, "This song cannot be played: " + error);
            };
        }
    });
}

}  // namespace Glowdash::App
