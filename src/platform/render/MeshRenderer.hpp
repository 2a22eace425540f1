// Components that put something into the 3D scene: a mesh with a material, and a glow (a soft
// camera-facing light sprite, e.g. around an orb or under the hero).
#pragma once

#include <memory>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

namespace Engine {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> withMesh, std::shared_ptr<Material> withMaterial)
        : mesh(std::move(withMesh)), material(std::move(withMaterial)) {}

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;  // shared: recolouring it recolours every user
};

class GlowRenderer : public Component {
public:
    GlowRenderer() = default;
    GlowRenderer(std::shared_ptr<Material> withMaterial, float size)
        : material(std::move(withMaterial)), Size(size) {}

    // Drawn additively with the material's "_Color" (alpha scales the strength).
    std::shared_ptr<Material> material;
    float Size = 1;    // world units across
    Vector3 Offset{};  // from the object's position, in world units
};

// A flat coloured quad in the scene (equalizer bars, markers): `Size` across its object's local
// x and y, facing along its local z, drawn from both sides with alpha blending.
class SpriteRenderer : public Component, public IColorTarget {
public:
    Color color{1, 1, 1, 1};
    Vector2 Size{1, 1};
    Vector2 Pivot{0.5f, 0.5f};  // the object's position within the quad (0.5, 0: bottom centre)

    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
};

}  // namespace Engine
