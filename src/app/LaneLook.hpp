// The look of the lane, shared by the play scene's views and the demo lane: one set of shared
// materials (so one hue drift recolours every tile, orb, hoop, their effects and the sky) and
// meshes, and the renderer components that give a view object its body or its effect.
//
// Effects are dressed onto inactive objects and play each time their object is activated: a
// burst of sparks in a shared material's colour and a flash that grows and fades in its own
// material, tinted like the shared one.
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
    // The camera's field of view; the orb pulse dips around it.
    static constexpr float FieldOfView = 62;

    // tileGlow: sparks and rings of the tiles, and (turned round the hue circle) the decoy's
    // outline; marker: the progress markers; finish: the hero's finish (all three additive).
    std::shared_ptr<Engine::Material> tile, rail, hero, heroGlow, orb, orbGlow, hoop, shape, sky, dust,
        streak, tileGlow, marker, finish;
    std::shared_ptr<Engine::Mesh> tileMesh, decoyMesh, railMesh, heroMesh, orbMesh, hoopMesh, prismMesh,
        donutMesh, ringMesh, edgeMesh, gateMesh, postMesh;

    static LaneLook Make();

    // Adds the body of each kind of view to `object` (a tile's root; a pick-up's "View" child).
    void DressTile(Engine::GameObject& object) const;
    void DressOrb(Engine::GameObject& object) const;
    void DressHoop(Engine::GameObject& object) const;
    void DressHero(Engine::GameObject& object) const;
    // A decoy tile: the tile's body with a warmer rim and an outline whose glow flickers slowly.
    void DressDecoy(Engine::GameObject& object) const;
    // The progress marker: a faint gate across the lane and its label above it.
    void DressTrackPoint(Engine::GameObject& object) const;

    // Effects, on their (inactive) objects: a ring and sparks rising from a perfectly hit tile;
    // an orb's and a hoop's burst when collected; the hero's dissolve into sparks at the finish.
    void DressPerfectHit(Engine::GameObject& fx) const;
    void DressOrbBurst(Engine::GameObject& fx) const;
    void DressHoopBurst(Engine::GameObject& fx) const;
    void DressFinish(Engine::GameObject& fx) const;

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
