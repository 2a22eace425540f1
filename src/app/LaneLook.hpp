// The look of the lane, shared by the play scene's views and the demo lane: one set of shared
// materials (so one hue drift recolours every tile, orb, hoop and the sky) and meshes, and the
// renderer components that give a view object its body.
#pragma once

#include <memory>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

struct LaneLook {
    // Colour property names the play scene's colour controller drives.
    static constexpr const char* TileColor = Engine::Material::ColorProperty;
    static constexpr const char* TileGlow = Engine::Material::EmissionProperty;

    std::shared_ptr<Engine::Material> tile, rail, hero, heroGlow, orb, orbGlow, hoop, shape, sky, dust,
        streak;
    std::shared_ptr<Engine::Mesh> tileMesh, railMesh, heroMesh, orbMesh, hoopMesh, prismMesh, donutMesh;

    static LaneLook Make();

    // Adds the body of each kind of view to `object` (a template's root or its "View" child).
    void DressTile(Engine::GameObject& object) const;
    void DressOrb(Engine::GameObject& object) const;
    void DressHoop(Engine::GameObject& object) const;
    void DressHero(Engine::GameObject& object) const;
    // Sky, field of view and distance fade of the lane's camera.
    void DressCamera(Engine::Camera& camera) const;

    // The particles travelling with the hero, built under `rig` (an object that follows it):
    // "PerfectParticles", dust drifting up around the lane (60 a second, at most 300), and
    // "Streaks", thin streaks rushing towards the camera, stretched by `lengthScale`. Callers
    // change the emission to suit their scene.
    Engine::ParticleSystem& AddDust(Engine::Context& context, Engine::Transform& rig) const;
    Engine::ParticleSystem& AddStreaks(Engine::Context& context, Engine::Transform& rig,
                                       float lengthScale) const;
};

}  // namespace Lumenrun
