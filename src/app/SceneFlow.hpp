// The game's scenes under the ScenesMap names of every interface version, and the outside
// services they start.
//
// - The start scene ("StartScene"): StarterScene first, the start-up components (FirebaseScript,
//   StartSceneController) and the splash: the game's logo (a glowing ball over three lane tiles
//   and "GLOW DASH") on a dark background. It opens the menu scene of the interface version.
// - The services object (FirebaseManager, AnalyticService, AdHelper, AppsFlyerService,
//   GameInitialManager over the LocalSdks) is kept across scenes; `CreateServices` makes it once,
//   from the start scene or from the host when it starts in another scene.
// - The menu scenes (MenuScenes.hpp): "MenuScene" for interface versions 1 and 2, "MenuSceneUI3".
// - The skin-shop scenes (SkinShopScenes.hpp): "SkinShopScene" for interface versions 1 and 2,
//   "SkinShopSceneUI3".
// - "DemoLane": the demo lane, a sample scene for `--scene`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/AutoplayBot.hpp"

namespace Engine {
class Context;
class GameObject;
namespace Sdk {
class LocalSdks;
}
}  // namespace Engine

namespace Glowdash::App {

inline constexpr const char* StartSceneName = "StartScene";
inline constexpr const char* DemoLaneSceneName = "DemoLane";

struct SceneSetup {
    // Null: no outside services (the start scene then moves on at its first frame).
    Engine::Sdk::LocalSdks* sdks = nullptr;
    bool adsEnabled = true;
    std::optional<AutoplayOptions> autoplay;
    AutoplayOutcome* outcome = nullptr;
    // The developer console's object, which the start-up manager shows and hides (may be null).
    Engine::GameObject* gmCommand = nullptr;
};

// The remote configuration's source: $GLOWDASH_REMOTE_CONFIG_URL when it is an http(s) address
// (another value is logged and ignored), else "remote_config.json" in `dataFolder` when it exists,
// else `builtIn`.
std::string RemoteConfigSource(const std::filesystem::path& dataFolder, const std::string& builtIn);

// The running game's local SDK stand-ins, with the settings of the context's assets and the
// remote configuration of RemoteConfigSource.
std::unique_ptr<Engine::Sdk::LocalSdks> CreateLocalSdks(Engine::Context& context);

// Registers every scene (see above) on `context`; `setup` must outlive the context's scenes.
void RegisterScenes(Engine::Context& context, const SceneSetup& setup = {});

// The kept services object over `setup.sdks`, made on first call; none without sdks.
void CreateServices(Engine::Context& context, const SceneSetup& setup);

// The first object of every scene: the StarterScene with the scene's settings.
void AddStarterScene(Engine::Context& ctx);
// An object whose Esc quits the game.
void AddQuitOnEscape(Engine::Context& ctx);

// The menu scene of the interface version ("MenuScene" without registered settings).
std::string MenuSceneName();

// Opens the menu scene and shows `message` there as a toast.
void BackToMenu(Engine::Context& context, const std::string& message = {});

}  // namespace Glowdash::App
