// The block track's view templates and its progress marker: tile, decoy tile, orb, hoop. Each
// carries the components the track and the game controller call on it. Given the lane's look,
// each is dressed with it so that what the components switch is what is drawn: a tile's body on
// its root and its perfect-landing effect on "FX_OnPerfectHit"; a pick-up's body on "View" (hidden
// when collected, so the root carries no renderer) and its burst on "DeathFX"; the decoy with a
// look of its own. Without a look the trees are bare (tests of the logic alone).
#pragma once

#include <memory>

#include "app/LaneLook.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/TrackPointScript.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Template.hpp"

namespace Lumenrun::TrackViews {

using Look = std::shared_ptr<const LaneLook>;

// Names of the parts the components refer to.
inline constexpr const char* PerfectFxName = "FX_OnPerfectHit";
inline constexpr const char* BodyName = "View";
inline constexpr const char* DeathFxName = "DeathFX";

// "Platform": TileScript, with an inactive "FX_OnPerfectHit" child.
std::shared_ptr<const Engine::Template> Tile(Look look = nullptr);
// "FakePlatform": the decoy of a FAKE block: the tile's components, the decoy's look.
std::shared_ptr<const Engine::Template> DecoyTile(Look look = nullptr);
// "Orb" and "Hoop": DataCollectable of that type over a "View" body and an inactive "DeathFX",
// with a box collider the hero's trigger touches.
std::shared_ptr<const Engine::Template> Orb(Look look = nullptr);
std::shared_ptr<const Engine::Template> Hoop(Look look = nullptr);
// "HeroFinishFX": the hero's finish effect (plays while active).
std::shared_ptr<const Engine::Template> HeroFinish(Look look);

// The progress marker, a scene object "TrackPoint" with its label (drawn when dressed).
TrackPointScript& CreateTrackPoint(Engine::Context& context, Engine::Transform* parent = nullptr,
                                   const LaneLook* look = nullptr);

// Gives the spawner the four templates (dressed with `look` when given) and the marker; call before
// the spawner wakes.
void Assign(KelSpawner& spawner, TrackPointScript* trackPoint, const Look& look = nullptr);

}  // namespace Lumenrun::TrackViews
