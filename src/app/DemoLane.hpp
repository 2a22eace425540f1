// A demo of the play scene's look, shown by `glowdash` until the play scene exists: a glowing
// lane of tiles running into the distance under a coloured sky, the hero ball hopping from tile
// to tile, orbs, hoops, floating background shapes, particles and a small interface.
#pragma once

#include "platform/engine/Context.hpp"

namespace Lumenrun {

inline constexpr const char* DemoLaneSceneName = "DemoLane";

// Builds the demo's objects into the current scene.
void BuildDemoLane(Engine::Context& context);

// Registers the scene "DemoLane" on the context.
void RegisterDemoLaneScene(Engine::Context& context);

}  // namespace Lumenrun
