// The play scene's colours and effects, on the play object:
// - a ColorController drifting the hue of the lane's shared materials (tiles, orbs, hoops, the
//   sky) and of the background themes' materials;
// - an FXController with the seven background themes, the multiplier particles and the speed
//   streaks, and the sound engine that hands the chosen theme's equalizers the song;
// - one rig ("Effects") carrying the themes and the particles, following the hero forward (the
//   lane is endless in z).
// The song-to-theme table is the registered BackgroundSettings, loaded from the assets'
// "settings/BackgroundSettings" when none is registered (without it every song gets a random
// theme, logged).
#pragma once

#include "gameplay/PlayPorts.hpp"

namespace Engine {
class Context;
class GameObject;
class ParticleSystem;
class Transform;
}  // namespace Engine

namespace Lumenrun {
class ColorController;
class FXController;
class SoundEngine;
struct LaneLook;
}  // namespace Lumenrun

namespace Glowdash::App {

struct PlayEffects {
    Lumenrun::ColorController* colors = nullptr;
    Lumenrun::FXController* fx = nullptr;
    // The game controller's seams to them (owned by the play object).
    Lumenrun::IPlayColors* colorPort = nullptr;
    Lumenrun::IPlayEffects* fxPort = nullptr;
    Engine::GameObject* rig = nullptr;
    Engine::ParticleSystem* perfectParticles = nullptr;
    Engine::ParticleSystem* streaks = nullptr;
};

// Adds the colour and effects controllers to `play` (the object that also carries `sound`) and
// builds the rig following `hero`. `look` is the lane's look (its materials are shared by the
// track's views).
PlayEffects AddPlayEffects(Engine::Context& context, Engine::GameObject& play, Engine::Transform& hero,
                           const Lumenrun::LaneLook& look, Lumenrun::SoundEngine& sound);

}  // namespace Glowdash::App
