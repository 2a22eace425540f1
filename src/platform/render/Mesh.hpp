// Triangle meshes in local space and the shapes the game draws: tiles, the hero ball, orbs,
// hoops and background objects. Triangles wind clockwise seen from outside (the camera's
// left-handed convention), so closed meshes can cull back faces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Math.hpp"

namespace Engine {

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Color> colors;        // per vertex; empty = white
    std::vector<uint32_t> triangles;  // three indices per triangle
    bool closed = true;               // back faces are never seen

    std::size_t TriangleCount() const { return triangles.size() / 3; }

    // A box of `size` centred on the origin.
    static std::shared_ptr<Mesh> Box(Vector3 size);
    // A lane tile: a flat slab `width` x `thickness` x `length`, top face at y = 0, centred on x
    // and z, its top face's rim lighter than its middle (`rimColor` at the edges, white inside)
    // so a glowing material reads as a lit panel.
    static std::shared_ptr<Mesh> Tile(float width, float thickness, float length, Color rimColor);
    // A UV sphere of `radius` with `rings` latitude bands (>= 2) and `segments` (>= 3).
    static std::shared_ptr<Mesh> Sphere(float radius, int rings, int segments);
    // A ring in the x-y plane (a hoop the hero flies through, or a donut).
    static std::shared_ptr<Mesh> Torus(float radius, float tubeRadius, int segments, int sides);
    // An upright prism with a regular `sides`-gon cross-section in the x-y plane, `depth` long on z.
    static std::shared_ptr<Mesh> Prism(float radius, float depth, int sides);
    // A flat star (snowflake) in the x-y plane, drawn from both sides.
    static std::shared_ptr<Mesh> Star(float outerRadius, float innerRadius, int points);
    // A flat quad in the x-y plane, facing -z, drawn from both sides.
    static std::shared_ptr<Mesh> Quad(float width, float height);
};

}  // namespace Engine
