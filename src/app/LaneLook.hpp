// The look of the lane, shared by the play scene's views and the demo lane: one set of shared
// materials (so one hue drift recolours every tile, orb, hoop and the sky) and meshes, and the
// renderer components that give a view object its body.
#pragma once

#include <memory>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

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
};

}  // namespace Lumenrun
