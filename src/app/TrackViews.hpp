// The block track's view templates and its progress marker: tile, decoy tile, orb, hoop. Each
// carries the components the track and the game controller call on it; their look is given by the
// renderer's components added to these trees.
#pragma once

#include <memory>

#include "gameplay/KelSpawner.hpp"
#include "gameplay/TrackPointScript.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Template.hpp"

namespace Lumenrun::TrackViews {

// Names of the parts the components refer to.
inline constexpr const char* PerfectFxName = "FX_OnPerfectHit";
inline constexpr const char* BodyName = "View";
inline constexpr const char* DeathFxName = "DeathFX";

// "Platform": TileScript, with an inactive "FX_OnPerfectHit" child.
std::shared_ptr<const Engine::Template> Tile();
// "FakePlatform": the decoy of a FAKE block, a tile like the real one.
std::shared_ptr<const Engine::Template> DecoyTile();
// "Orb" and "Hoop": DataCollectable of that type over a "View" body and an inactive "DeathFX",
// with a box collider the hero's trigger touches.
std::shared_ptr<const Engine::Template> Orb();
std::shared_ptr<const Engine::Template> Hoop();

// The progress marker, a scene object "TrackPoint" with its label.
TrackPointScript& CreateTrackPoint(Engine::Context& context, Engine::Transform* parent = nullptr);

// Gives the spawner the four templates and the marker; call before the spawner wakes.
void Assign(KelSpawner& spawner, TrackPointScript* trackPoint);

}  // namespace Lumenrun::TrackViews
