// The play scene: the hero (tagged "Hero") with the equipped skin, the camera following it, the
// block track, the sound engine and the game controller on one object, and the HUD with the
// second-chance, finish and pause screens (PlayHud).
//
// The input surface (InputController) takes the pointer in every run; with autoplay, the bot
// (AutoplayBot) plays through it and records the result when the game is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/AutoplayBot.hpp"

namespace Engine {
class Context;
}

namespace Glowdash::App {

// Registers the play scene under the interface's GameScene name; with `autoplay`, the bot plays
// and `outcome` receives the end of the run (it must outlive the scene).
void RegisterPlayScene(Engine::Context& context, std::optional<AutoplayOptions> autoplay = std::nullopt,
                       AutoplayOutcome* outcome = nullptr);

// Launch choices that change the settings assets of every scene (`glowdash --content-tool`).
struct GameSettingsOverrides {
    bool IsContentTool = false;
};

// The GameSettings and Pool the play scene uses, registered from the built-in assets when missing;
// the context's GameSettingsOverrides, when it has them, apply to the loaded settings.
void EnsurePlayServices(Engine::Context& context);

// The first song of the catalogue (the tutorial), or none (logged) when the catalogue does not load
// or is empty.
std::optional<std::string> FirstCatalogueSong(Engine::Context& context);

// The orb bell's audio resource, rendered by the build from content-src/sounds/.
inline constexpr const char* OrbBellResource = "sounds/orb_bell";

// The play scene's name ("GameScene" by default).
std::string PlaySceneName();

}  // namespace Glowdash::App
