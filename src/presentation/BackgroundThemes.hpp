// The seven background themes of the play scene, one per `BackgroundType`, built from meshes,
// particles and equalizers under one parent (which the scene moves forward with the hero):
//
//   TRIANGLES     spinning triangular prisms on both sides, drifting sparks
//   WHITE_SPHERE  a large white glowing sphere on the horizon with small moons, white sparkles
//   SNOWFLAKE     six-pointed stars turning on both sides, falling snow
//   WALLS         rows of tall pillars along both sides of the lane, rising embers
//   DONUTS        tumbling rings on both sides and a great ring framing the lane ahead
//   STANDARD_EQ   rows of equalizer bars ahead and along both sides
//   CIRCLE_EQ     a ring of equalizer bars around the lane's vanishing point, a glow at its
//                 centre, turning octagonal frames around the lane
//
// Every theme's objects, equalizers and particle systems start hidden; `FXController` shows the
// song's theme. Placement is the same on every build (fixed seeds; the engine's random generator
// is not used).
#pragma once

#include <memory>
#include <vector>

#include "core/BackgroundSettings.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine {
class Context;
class Material;
}  // namespace Engine

namespace Lumenrun {

// Spins an object about its local axes and bobs it up and down (background decoration).
class ThemeMotion : public Engine::Component {
public:
    Engine::Vector3 DegreesPerSecond{};
    float BobHeight = 0.0f;   // up and down by this much
    float BobSeconds = 4.0f;  // one bob

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Vector3 origin{};
    Engine::Vector3 angle{};
    float time = 0.0f;
};

struct BackgroundThemes {
    Engine::GameObject* Root = nullptr;
    std::vector<BackgroundConfig> Configs;  // in BackgroundType order
    // The shared materials the themes draw with, for the scene's colour controller.
    std::vector<std::shared_ptr<Engine::Material>> Materials;
};

// Builds all seven themes under a new object "Backgrounds" below `parent` (the scene root when
// null).
BackgroundThemes BuildBackgroundThemes(Engine::Context& context, Engine::Transform* parent = nullptr);

}  // namespace Lumenrun
