/*
 * Builds triangle meshes in code: each factory computes positions, appends indices and returns a
 * new shared Mesh. Flat faces go through one quad helper, while the sphere and torus lay their
 * vertices out as a grid and index into it. Index order carries meaning, because the scene
 * renderer derives a triangle's outward normal from it, both for lighting and for dropping back
 * faces. Shapes without thickness clear `closed` so that both sides get drawn.
 */
#include "platform/render/Mesh.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
constexpr float Pi = 3.14159265358979f;

// Corners run clockwise as seen from the visible side, and the quad is split along a-c. `base` is
// read before the insert, so it is the index of `a`: a second quad in a fresh mesh gets 4, 5, 6
// and 4, 6, 7. Colours are left alone, so a mesh that has them must add its own.
void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
    auto m = std::make_shared<Mesh>();
    // Each face gets four vertices of its own, 24 in total. The order of the calls matters: Tile
    // cuts out the third face by its position in the index list.
    float x = size.x / 2, y = size.y / 2, z = size.z / 2;
    // Each face clockwise seen from outside (left-handed: x right, y up, z away).
    AddQuad(*m, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z});  // front (-z)
    AddQuad(*m, {x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z});      // back (+z)
    AddQuad(*m, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z});      // top
    AddQuad(*m, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z});  // bottom
    AddQuad(*m, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z});  // left
    AddQuad(*m, {x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z});      // right
    return m;
}

std::shared_ptr<Mesh> Mesh::Tile(float width, float thickness, float length, Color rimColor) {
    auto m = Box({width, thickness, length});
    // Box is centred, so moving it down by half the thickness puts the top at y = 0: for a
    // thickness of 0.2, -0.1..0.1 becomes -0.2..0.
    for (Vector3& v : m->vertices) v.y -= thickness / 2;
    m->colors.assign(m->vertices.size(), rimColor);
    // The top face becomes an inset panel: a white centre surrounded by a rim that fades out.
    float x = width / 2, z = length / 2, ix = x * 0.72f, iz = z * 0.8f;
    // Drop the plain top quad (the third face's six indices) and build the framed one.
    m->triangles.erase(m->triangles.begin() + 12, m->triangles.begin() + 18);
    // Positions and colours must grow together: once the colour list is not empty, the scene
    // renderer reads one colour for each vertex.
    auto add = [&](Vector3 p, Color c) {
        m->vertices.push_back(p);
        m->colors.push_back(c);
        return static_cast<uint32_t>(m->vertices.size() - 1);
    };
    Color inner{1, 1, 1, 1};
    uint32_t o0 = add({-x, 0, -z}, rimColor), o1 = add({-x, 0, z}, rimColor), o2 = add({x, 0, z}, rimColor),
             o3 = add({x, 0, -z}, rimColor);
    uint32_t i0 = add({-ix, 0, -iz}, inner), i1 = add({-ix, 0, iz}, inner), i2 = add({ix, 0, iz}, inner),
             i3 = add({ix, 0, -iz}, inner);
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        m->triangles.insert(m->triangles.end(), {a, b, c, a, c, d});
    };
    // The centre panel comes first, then four strips that join each outer edge to the matching
    // inner edge, blending from rim colour to white. With the box's remaining 10 triangles this
    // makes 20.
    quad(i0, i1, i2, i3);
    quad(o0, o1, i1, i0);
    quad(o1, o2, i2, i1);
    quad(o2, o3, i3, i2);
    quad(o3, o0, i0, i3);
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int rings, int segments) {
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        float phi = Pi * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
        // The last column repeats the first at the seam, so idx(r, s + 1) needs no wrap-around.
        // The smallest sphere, 2 rings by 3 segments, has 3 * 4 = 12 vertices.
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * Pi * static_cast<float>(s) / static_cast<float>(segments);
            m->vertices.push_back({radius * std::sin(phi) * std::cos(theta), radius * std::cos(phi),
                                   radius * std::sin(phi) * std::sin(theta)});
        }
    }
    auto idx = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = idx(r, s), b = idx(r, s + 1), c = idx(r + 1, s + 1), d = idx(r + 1, s);
            // At a pole one edge of the cell shrinks to a point, so cells in the first and last
            // band yield one triangle instead of two; 2 rings by 3 segments give 6 triangles.
            if (r != 0) m->triangles.insert(m->triangles.end(), {a, b, d});
            if (r != rings - 1) m->triangles.insert(m->triangles.end(), {b, c, d});
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::Torus(float radius, float tubeRadius, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i <= segments; ++i) {
        float u = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        for (int j = 0; j <= sides; ++j) {
            float v = 2 * Pi * static_cast<float>(j) / static_cast<float>(sides);
            // Distance from the z axis: radius + tubeRadius on the outside of the ring (v = 0),
            // radius - tubeRadius on the inside (v = Pi).
            float ring = radius + tubeRadius * std::cos(v);
            m->vertices.push_back({ring * std::cos(u), ring * std::sin(u), tubeRadius * std::sin(v)});
        }
    }
    auto idx = [&](int i, int j) { return static_cast<uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            uint32_t a = idx(i, j), b = idx(i + 1, j), c = idx(i + 1, j + 1), d = idx(i, j + 1);
            m->triangles.insert(m->triangles.end(), {a, c, d, a, b, c});
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::Prism(float radius, float depth, int sides) {
    sides = std::max(sides, 3);
    auto m = std::make_shared<Mesh>();
    float z = depth / 2;
    std::vector<Vector3> ring;
    // Starts at the top and runs clockwise as seen from -z: with 4 sides the corners are top,
    // right, bottom, left.
    for (int i = 0; i < sides; ++i) {
        float a = 2 * Pi * static_cast<float>(i) / static_cast<float>(sides);
        ring.push_back({radius * std::sin(a), radius * std::cos(a), 0});
    }
    for (int i = 0; i < sides; ++i) {
        Vector3 p = ring[static_cast<std::size_t>(i)], q = ring[static_cast<std::size_t>((i + 1) % sides)];
        AddQuad(*m, {p.x, p.y, -z}, {p.x, p.y, z}, {q.x, q.y, z}, {q.x, q.y, -z});
    }
    // Each cap is a fan around its own centre vertex. The +z cap is seen from the other side, so
    // its triangles take the corners in reverse to keep facing outward.
    for (float face : {-z, z}) {
        auto centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0, 0, face});
        for (const Vector3& p : ring) m->vertices.push_back({p.x, p.y, face});
        for (int i = 0; i < sides; ++i) {
            uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            uint32_t b = centre + 1 + static_cast<uint32_t>((i + 1) % sides);
            if (face < 0)
                m->triangles.insert(m->triangles.end(), {centre, a, b});
            else
                m->triangles.insert(m->triangles.end(), {centre, b, a});
        }
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Star(float outerRadius, float innerRadius, int points) {
    points = std::max(points, 3);
    auto m = std::make_shared<Mesh>();
    m->closed = false;
    m->vertices.push_back({0, 0, 0});
    // Outer and inner points alternate, Pi / points apart: 5 points give 10 outline vertices, 36
    // degrees from one to the next.
    for (int i = 0; i < points * 2; ++i) {
        float a = Pi * static_cast<float>(i) / static_cast<float>(points);
        float r = i % 2 == 0 ? outerRadius : innerRadius;
        m->vertices.push_back({r * std::sin(a), r * std::cos(a), 0});
    }
    auto n = static_cast<uint32_t>(points * 2);
    // Vertex 0 is the centre and the outline starts at 1. The modulo closes the fan: with n = 10
    // the last triangle is 0, 10, 1.
    for (uint32_t i = 0; i < n; ++i) m->triangles.insert(m->triangles.end(), {0, 1 + i, 1 + (i + 1) % n});
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    m->closed = false;
    float x = width / 2, y = height / 2;
    AddQuad(*m, {-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0});
    return m;
}

}  // namespace Engine
