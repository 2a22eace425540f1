/*
 * Turns the active objects of a scene into a depth-sorted list of coloured screen triangles and
 * draws it over a sky gradient with SDL. BuildDrawList copies camera, light and quality settings
 * into one Frame, walks the object tree and lets each kind of component append its geometry, then
 * sorts far to near; that order stands in for a depth buffer, so Submit must keep it. Positions go
 * from local to world to view space, are clipped at the near plane and then projected. The glow
 * texture and the reduced-size target are cached for one SDL renderer and dropped when another one
 * is used.
 */
#include "platform/render/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/Context.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/RenderQuality.hpp"

namespace Engine {

namespace {

struct ViewVertex {
    Vector3 p;  // view space
    Color c;    // final colour before the fade
    float u = 0, v = 0;
};

// Settings that stay fixed while one draw list is built. `out` must be set before anything is
// collected, because the helpers read options from it as well as append to it.
struct Frame {
    ViewProjection proj;
    Color horizon;
    float fadeStart = 0, fadeEnd = 0;
    int width = 0, height = 0;
    Vector3 towardLight;
    float ambient = 0;
    Quaternion cameraRotation;
    bool glows = true;
    DrawList* out = nullptr;
};

// Distance fade: with fadeStart 50 and fadeEnd 100, a vertex at z = 75 is half faded. If fadeEnd
// is not beyond fadeStart, the fade is a hard step at fadeEnd. The colour passes through unchanged
// when the list's consumer does the fading.
Color Faded(const Frame& f, const ViewVertex& v, BlendMode blend) {
    if (f.out->fadeInRenderer) return v.c;
    float t = 0;
    if (f.fadeEnd > f.fadeStart)
        t = std::clamp((v.p.z - f.fadeStart) / (f.fadeEnd - f.fadeStart), 0.0f, 1.0f);
    else if (v.p.z > f.fadeEnd)
        t = 1;
    // Adding black changes nothing, so additive colours fade to black; blending them towards the
    // horizon colour would brighten the sky behind them.
    if (blend == BlendMode::Additive) return {v.c.r * (1 - t), v.c.g * (1 - t), v.c.b * (1 - t), v.c.a};
    Color c = Color::LerpUnclamped(v.c, f.horizon, t);
    c.a = v.c.a;
    return c;
}

// Divides by view z, so it must be given vertices that were already clipped to the near plane.
DrawVertex ToScreen(const Frame& f, const ViewVertex& v, BlendMode blend) {
    Vector2 s = f.proj.ToScreen(v.p);
    Color c = Faded(f, v, blend);
    if (blend == BlendMode::Additive) {
        // Additive drawing ignores alpha: fold it into the colour.
        c = {c.r * c.a, c.g * c.a, c.b * c.a, 1};
    }
    return {s.x, s.y, ToColor32(c), v.u, v.v, v.p.z};
}

// Interpolates in view space, before the perspective division, where position, colour and texture
// coordinates vary linearly along an edge.
ViewVertex Lerp(const ViewVertex& a, const ViewVertex& b, float t) {
    return {Vector3::LerpUnclamped(a.p, b.p, t), Color::LerpUnclamped(a.c, b.c, t), a.u + (b.u - a.u) * t,
            a.v + (b.v - a.v) * t};
}

// True when all points lie beyond the same screen edge. A shape that spans the screen with every
// corner outside is therefore kept.
bool OffScreen(const Frame& f, const DrawVertex* v, std::size_t n) {
    bool left = true, right = true, top = true, bottom = true;
    for (std::size_t i = 0; i < n; ++i) {
        left = left && v[i].x < 0;
        right = right && v[i].x > static_cast<float>(f.width);
        top = top && v[i].y < 0;
        bottom = bottom && v[i].y > static_cast<float>(f.height);
    }
    return left || right || top || bottom;
}

// Clips a view-space triangle at the near plane and emits the 1 or 2 screen triangles.
void EmitTriangle(const Frame& f, const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                  BlendMode blend, DrawTexture texture, uint64_t id, float depthBias = 0) {
    const float nearZ = f.proj.nearClip;
    if (a.p.z < nearZ && b.p.z < nearZ && c.p.z < nearZ) return;
    // Dropped only when wholly beyond the far plane; a triangle that crosses it is kept whole.
    if (a.p.z > f.proj.farClip && b.p.z > f.proj.farClip && c.p.z > f.proj.farClip) return;
    // Cutting a triangle with one plane leaves at most four corners.
    ViewVertex poly[4];
    std::size_t n = 0;
    const ViewVertex* in[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const ViewVertex& p = *in[i];
        const ViewVertex& q = *in[(i + 1) % 3];
        bool pIn = p.p.z >= nearZ, qIn = q.p.z >= nearZ;
        if (pIn) poly[n++] = p;
        // Adds the point where the edge crosses the plane: with nearZ 0.3 and depths 0.1 and 0.5,
        // t = 0.2 / 0.4 = 0.5. The two ends lie on different sides, so the divisor is not zero.
        // Walking the edges in order preserves the winding.
        if (pIn != qIn) poly[n++] = Lerp(p, q, (nearZ - p.p.z) / (q.p.z - p.p.z));
    }
    if (n < 3) return;
    DrawVertex s[4];
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = ToScreen(f, poly[i], blend);
        s[i].z += depthBias;
    }
    if (OffScreen(f, s, n)) return;
    // Taken from the unclipped triangle, so both halves of a clipped one get the same depth and
    // stay together in the order of their sequence numbers.
    float depth = (a.p.z + b.p.z + c.p.z) / 3 + depthBias;
    // A fan around the first corner: four corners give 0, 1, 2 and 0, 2, 3.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        DrawTriangle t;
        t.v[0] = s[0];
        t.v[1] = s[i];
        t.v[2] = s[i + 1];
        t.depth = depth;
        t.blend = blend;
        t.texture = texture;
        t.objectId = id;
        t.sequence = static_cast<uint32_t>(f.out->triangles.size());
        f.out->triangles.push_back(t);
    }
}

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Working buffers borrowed from the draw list. Each mesh overwrites them, so their contents are
// valid only within one AddMesh call.
struct Scratch {
    std::vector<Vector3>& view;
    std::vector<Color>& color;
    std::vector<Vector3>& world;
};

// Transforms each vertex once, then handles the triangles one by one: cull, shade, colour, emit.
// Lighting is flat, with one shade for a whole triangle.
void AddMesh(const Frame& f, const MeshRenderer& r, Scratch& s) {
    const Mesh& mesh = *r.mesh;
    const Material& mat = *r.material;
    const Transform& t = r.transform();
    Vector3 pos = t.Position();
    Quaternion rot = t.Rotation();
    Vector3 scale = t.LossyScale();
    Color base = mat.MainColor();
    Color emission = mat.Emission();
    BlendMode blend = mat.Blend();
    bool cull = mesh.closed && !mat.DoubleSided();

    std::vector<Vector3>& view = s.view;
    std::vector<Color>& colors = s.color;
    std::vector<Vector3>& world = s.world;
    view.resize(mesh.vertices.size());
    colors.resize(mesh.vertices.size());
    world.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // Scale, then rotation, then translation. The world position is kept beside the view
        // position because the light direction is in world space.
        world[i] = pos + rot * Vector3::Scale(scale, mesh.vertices[i]);
        view[i] = f.proj.ToView(world[i]);
        colors[i] = mesh.colors.empty() ? Color{1, 1, 1, 1} : mesh.colors[i];
    }
    for (std::size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
        uint32_t i0 = mesh.triangles[k], i1 = mesh.triangles[k + 1], i2 = mesh.triangles[k + 2];
        // An index past the vertex list skips its triangle instead of reading outside the buffers.
        if (i0 >= view.size() || i1 >= view.size() || i2 >= view.size()) continue;
        const Vector3 &a = view[i0], &b = view[i1], &c = view[i2];
        Vector3 n = Vector3::Cross(b - a, c - a);  // outward for clockwise-from-outside winding
        // The eye is the origin of view space, so `a` is also the line of sight to the triangle. A
        // face at z = 5 with its normal towards the eye gives a negative product and is kept; zero
        // means it is seen edge-on.
        if (cull && Vector3::Dot(n, a) >= 0) continue;
        float shade = 1;
        if (mat.Lit()) {
            Vector3 wn = Vector3::Cross(world[i1] - world[i0], world[i2] - world[i0]);
            float len = wn.Magnitude();
            // A triangle without area has no normal and receives ambient light alone.
            float d = len > 0 ? Vector3::Dot(wn / len, f.towardLight) : 0;
            if (!cull && d < 0) d = -d;  // two-sided surfaces are lit from either side
            // Ambient is the floor and the light fills the rest: ambient 0.4 and d = 0.5 give 0.4
            // + 0.6 * 0.5 = 0.7.
            shade = f.ambient + (1 - f.ambient) * std::max(0.0f, d);
        }
        ViewVertex v[3] = {{view[i0], colors[i0]}, {view[i1], colors[i1]}, {view[i2], colors[i2]}};
        for (ViewVertex& vv : v) {
            Color lit = Mul(base, vv.c);
            // Emission is added after shading, so it stays at full strength on faces turned away
            // from the light. Alpha is not shaded.
            vv.c = {lit.r * shade + emission.r, lit.g * shade + emission.g, lit.b * shade + emission.b,
                    lit.a};
        }
        EmitTriangle(f, v[0], v[1], v[2], blend, DrawTexture::None, t.gameObject().Id());
    }
}

// A camera-facing quad centred on `centre` (view space), `w` x `h` view units.
// Appends a glow-textured quad as an instance unless it is off the screen.
void AddInstance(const Frame& f, DrawSprite& s) {
    // The same test as OffScreen, on the separate x and y arrays of a sprite.
    bool left = true, right = true, top = true, bottom = true;
    for (int i = 0; i < 4; ++i) {
        left = left && s.x[i] < 0;
        right = right && s.x[i] > static_cast<float>(f.width);
        top = top && s.y[i] < 0;
        bottom = bottom && s.y[i] > static_cast<float>(f.height);
    }
    if (left || right || top || bottom) return;
    // Sprites are numbered apart from triangles, since the two lists are sorted separately.
    s.sequence = static_cast<uint32_t>(f.out->sprites.size());
    f.out->sprites.push_back(s);
}

// One colour for a whole sprite, faded by the depth of `at`. Alpha is folded into additive colours
// just as in ToScreen.
Color32 SpriteColor(const Frame& f, Vector3 at, Color color, BlendMode blend) {
    Color c = Faded(f, {at, color, 0, 0}, blend);
    if (blend == BlendMode::Additive) c = {c.r * c.a, c.g * c.a, c.b * c.a, 1};
    return ToColor32(c);
}

void AddSprite(const Frame& f, Vector3 centre, float w, float h, Color color, BlendMode blend, uint64_t id,
               float depthBias) {
    // Sprites are dropped as soon as their centre is nearer than the near plane, not clipped.
    if (centre.z < f.proj.nearClip) return;
    float x = w / 2, y = h / 2;
    if (f.out->spritesAsInstances) {
        // A camera-facing quad keeps one depth: nothing to clip at the near plane.
        if (centre.z > f.proj.farClip) return;
        const Vector2 lo = f.proj.ToScreen({centre.x - x, centre.y - y, centre.z});
        const Vector2 hi = f.proj.ToScreen({centre.x + x, centre.y + y, centre.z});
        DrawSprite s;
        // Corner order is bottom left, top left, top right, bottom right, as for a to d below.
        // Screen y points down, so lo.y is the larger value.
        const float xs[4] = {lo.x, lo.x, hi.x, hi.x}, ys[4] = {lo.y, hi.y, hi.y, lo.y};
        for (int i = 0; i < 4; ++i) {
            s.x[i] = xs[i];
            s.y[i] = ys[i];
        }
        s.zTail = s.zHead = centre.z;
        s.depthBias = depthBias;
        s.color = SpriteColor(f, centre, color, blend);
        s.blend = blend;
        // The bias shifts the sorting depth, while zTail and zHead keep the real one.
        s.depth = centre.z + depthBias;
        AddInstance(f, s);
        return;
    }
    // Texture v is 1 at the bottom corners, because view y points up and texture rows run
    // downwards.
    ViewVertex a{{centre.x - x, centre.y - y, centre.z}, color, 0, 1};
    ViewVertex b{{centre.x - x, centre.y + y, centre.z}, color, 0, 0};
    ViewVertex c{{centre.x + x, centre.y + y, centre.z}, color, 1, 0};
    ViewVertex d{{centre.x + x, centre.y - y, centre.z}, color, 1, 1};
    EmitTriangle(f, a, b, c, blend, DrawTexture::Glow, id, depthBias);
    EmitTriangle(f, a, c, d, blend, DrawTexture::Glow, id, depthBias);
}

// A streak from `tail` to `head` (view space), `width` view units wide, in screen space.
void AddStreak(const Frame& f, Vector3 tail, Vector3 head, float width, Color color, BlendMode blend,
               uint64_t id) {
    // Both ends are projected, so both must be in front of the near plane; a streak that crosses
    // it is dropped whole.
    if (tail.z < f.proj.nearClip || head.z < f.proj.nearClip) return;
    Vector2 st = f.proj.ToScreen(tail), sh = f.proj.ToScreen(head);
    Vector2 d = sh - st;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // A particle moving almost straight along the line of sight has no usable direction on screen,
    // and the division by `len` below would break down. It is drawn as a round sprite.
    if (len < 1e-3f) {
        AddSprite(f, head, width, width, color, blend, id, 0);
        return;
    }
    // Half the width in pixels at each end: width 0.2, focal 360 and z = 4 give 0.2 * 360 / 4 *
    // 0.5 = 9. The nearer end comes out wider.
    float halfT = width * f.proj.focal / tail.z * 0.5f, halfH = width * f.proj.focal / head.z * 0.5f;
    Vector2 n{-d.y / len, d.x / len};
    Color32 c = SpriteColor(f, head, color, blend);
    // Both tail corners sample the middle of the glow's left edge, where it has faded out; the
    // head corners sample the middles of its top and bottom edges. Brightness thus peaks halfway
    // across the head and dies away towards the tail.
    DrawVertex v[4] = {{st.x + n.x * halfT, st.y + n.y * halfT, c, 0, 0.5f, tail.z},
                       {sh.x + n.x * halfH, sh.y + n.y * halfH, c, 0.5f, 0, head.z},
                       {sh.x - n.x * halfH, sh.y - n.y * halfH, c, 0.5f, 1, head.z},
                       {st.x - n.x * halfT, st.y - n.y * halfT, c, 0, 0.5f, tail.z}};
    float depth = (tail.z + head.z) / 2;
    if (f.out->spritesAsInstances) {
        DrawSprite s;
        for (int i = 0; i < 4; ++i) {
            s.x[i] = v[i].x;
            s.y[i] = v[i].y;
        }
        s.zTail = tail.z;
        s.zHead = head.z;
        s.color = c;
        s.blend = blend;
        s.streak = true;
        s.depth = depth;
        AddInstance(f, s);
        return;
    }
    if (OffScreen(f, v, 4)) return;
    for (int k : {0, 1}) {
        DrawTriangle t;
        t.v[0] = v[0];
        t.v[1] = v[k + 1];
        t.v[2] = v[k + 2];
        t.depth = depth;
        t.blend = blend;
        t.texture = DrawTexture::Glow;
        t.objectId = id;
        t.sequence = static_cast<uint32_t>(f.out->triangles.size());
        f.out->triangles.push_back(t);
    }
}

void AddParticles(const Frame& f, const ParticleSystem& ps, const ParticleSystemRenderer* r) {
    // Without a renderer component or a material, particles are drawn white and additive.
    Color tint = r != nullptr && r->material ? r->material->MainColor() : Color{1, 1, 1, 1};
    BlendMode blend = r != nullptr && r->material ? r->material->Blend() : BlendMode::Additive;
    bool stretch = r != nullptr && r->RenderMode == ParticleRenderMode::Stretch;
    float lengthScale = r != nullptr ? r->LengthScale : 1;
    uint64_t id = ps.gameObject().Id();
    for (const Particle& p : ps.Particles()) {
        Color c = Mul(p.color, tint);
        c.a *= ps.Fade(p);
        // Too faint to matter: 0.004 is about one step of an 8-bit channel.
        if (c.a <= 0.004f) continue;
        Vector3 head = f.proj.ToView(p.position);
        if (head.z < f.proj.nearClip || head.z > f.proj.farClip) continue;
        float speed = p.velocity.Magnitude();
        if (stretch && speed > 1e-4f) {
            // Dividing by speed leaves just the direction, so the length depends on size and
            // scale: size 0.1 and lengthScale 2 put the tail 0.2 units behind, however fast the
            // particle moves.
            Vector3 tailWorld = p.position - p.velocity * (p.size * lengthScale / speed);
            AddStreak(f, f.proj.ToView(tailWorld), head, p.size, c, blend, id);
        } else {
            AddSprite(f, head, p.size, p.size, c, blend, id, 0);
        }
    }
}

void AddQuadSprite(const Frame& f, const SpriteRenderer& s) {
    if (s.color.a <= 0.002f) return;
    const Transform& t = s.transform();
    Vector3 pos = t.Position();
    Quaternion rot = t.Rotation();
    Vector3 scale = t.LossyScale();
    // The pivot is the fraction of the quad that lies left of and below the object: a width of 2
    // with pivot 0.5 spans -1..1, and a y pivot of 0 puts the bottom edge on the object.
    float x0 = -s.Pivot.x * s.Size.x, x1 = x0 + s.Size.x, y0 = -s.Pivot.y * s.Size.y, y1 = y0 + s.Size.y;
    auto corner = [&](float x, float y) {
        return ViewVertex{f.proj.ToView(pos + rot * Vector3::Scale(scale, {x, y, 0})), s.color, 0, 0};
    };
    ViewVertex a = corner(x0, y0), b = corner(x0, y1), c = corner(x1, y1), d = corner(x1, y0);
    // Nearly full alpha counts as opaque, so the quad overwrites what is behind it without
    // blending.
    BlendMode blend = s.color.a >= 0.999f ? BlendMode::Opaque : BlendMode::Alpha;
    uint64_t id = t.gameObject().Id();
    EmitTriangle(f, a, b, c, blend, DrawTexture::None, id);
    EmitTriangle(f, a, c, d, blend, DrawTexture::None, id);
}

// Walks the tree depth first, parent before children. An inactive or destroyed object ends the
// walk for its whole subtree.
void Collect(const Frame& f, Transform& t, Scratch& scratch) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    for (const auto& comp : o.Components()) {
        Component* c = comp.get();
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
            if (mr->mesh && mr->material) AddMesh(f, *mr, scratch);
        } else if (auto* glow = dynamic_cast<GlowRenderer*>(c)) {
            if (!glow->material || !f.glows) continue;
            // The offset is added in world axes, so turning the object does not turn it.
            Vector3 centre = f.proj.ToView(o.transform().Position() + glow->Offset);
            // Slightly nearer than its object, so a glow shows over the object it surrounds.
            AddSprite(f, centre, glow->Size, glow->Size, glow->material->MainColor(), BlendMode::Additive,
                      o.Id(), -glow->Size * 0.5f);
        } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
            AddQuadSprite(f, *sprite);
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            // The particle renderer is looked up on the same object and may be null; AddParticles
            // has defaults for that.
            AddParticles(f, *ps, o.GetComponent<ParticleSystemRenderer>());
        }
    }
    for (Transform* child : t.Children()) Collect(f, *child, scratch);
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    ReleaseTextures();
}

// Must run while the SDL renderer that made the textures still exists. Clearing the pointers and
// `owner_` lets it be called repeatedly, and the textures are made again on demand.
void SceneRenderer::ReleaseTextures() {
    if (glow_ != nullptr) SDL_DestroyTexture(glow_);
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    glow_ = nullptr;
    target_ = nullptr;
    targetW_ = targetH_ = 0;
    owner_ = nullptr;
}

SkyLayout SkyLayout::Of(const Camera& camera, int width, int height) {
    SkyLayout sky;
    sky.top = camera.EffectiveSkyTop();
    sky.horizon = camera.EffectiveSkyHorizon();
    sky.ground = camera.EffectiveGround();
    ViewProjection proj = camera.Projection(width, height);
    // The horizon: where a far point straight ahead at the eye's height lands on the screen.
    Vector3 forward = camera.transform().Rotation() * Vector3{0, 0, 1};
    // Leaves the heading of the camera without its tilt. Looking straight up or down there is no
    // heading, and `horizonY` keeps its initial value.
    forward.y = 0;
    if (forward.Magnitude() > 1e-4f) {
        Vector3 v = proj.ToView(proj.eye + forward / forward.Magnitude() * 1000.0f);
        // A horizon far above the screen makes At return the ground colour for every row.
        sky.horizonY = v.z > 0 ? proj.ToScreen(v).y : -1e6f;
    }
    sky.glowBelow = static_cast<float>(height) * 0.12f;  // the horizon's light spills a little below it
    return sky;
}

Color SkyLayout::At(float y) const {
    if (y <= horizonY) {
        // Squaring keeps the top colour dominant until near the horizon: halfway down, t = 0.5
        // mixes in 0.25 of the horizon colour. A horizon at or above the top edge skips the
        // division.
        float t = horizonY > 0 ? std::clamp(y / horizonY, 0.0f, 1.0f) : 1.0f;
        return Color::LerpUnclamped(top, horizon, t * t);
    }
    float t = std::clamp((y - horizonY) / glowBelow, 0.0f, 1.0f);
    // The square root leaves the horizon colour quickly: a quarter of the way through the glow
    // band, the mix is already half ground.
    return Color::LerpUnclamped(horizon, ground, std::sqrt(t));
}

void SceneRenderer::BuildDrawList(Context& context, const Camera& camera, int width, int height,
                                  const SceneLight& light, DrawList& out) {
    out.Clear();
    Frame f;
    f.proj = camera.Projection(width, height);
    f.horizon = camera.EffectiveSkyHorizon();
    f.fadeStart = camera.FadeStart;
    f.fadeEnd = camera.FadeEnd;
    f.width = width;
    f.height = height;
    float len = light.towardLight.Magnitude();
    // A light without direction is taken to shine from straight above.
    f.towardLight = len > 0 ? light.towardLight / len : Vector3{0, 1, 0};
    f.ambient = std::clamp(light.ambient, 0.0f, 1.0f);
    f.cameraRotation = camera.transform().Rotation();
    const auto* quality = context.Services().Find<RenderQuality>();
    f.glows = quality == nullptr || quality->Glows;
    f.out = &out;
    // The list also carries the clip and fade settings, so a consumer that fades by itself has
    // what it needs.
    out.nearClip = f.proj.nearClip;
    out.farClip = f.proj.farClip;
    out.horizon = f.horizon;
    out.fadeStart = f.fadeStart;
    out.fadeEnd = f.fadeEnd;
    Scratch scratch{out.scratchView, out.scratchColor, out.scratchWorld};
    context.Objects().ForEachRootObject([&](GameObject* root) { Collect(f, root->transform(), scratch); });
    // Far to near; equal depths keep the order they were made in (an in-place sort: no buffer).
    std::sort(out.triangles.begin(), out.triangles.end(), [](const DrawTriangle& a, const DrawTriangle& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
    });
    // Sprites stored as instances get the same far-to-near order, but among themselves.
    std::sort(out.sprites.begin(), out.sprites.end(), [](const DrawSprite& a, const DrawSprite& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
    });
}

SDL_Texture* SceneRenderer::Texture(SDL_Renderer* renderer, DrawTexture which) {
    if (which == DrawTexture::None) return nullptr;
    // SDL textures belong to the renderer that made them, so a change of renderer drops the cached
    // ones.
    if (owner_ != renderer) {
        ReleaseTextures();
        owner_ = renderer;
    }
    // A failed creation leaves the pointer null, so the next call tries again.
    if (glow_ != nullptr) return glow_;
    constexpr int size = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return nullptr;
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres mapped to -1..1: column 0 gives -0.984 and column 63 gives 0.984.
            float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1 - r, 0.0f, 1.0f);
            // Halfway out, r = 0.5 gives 0.25 * 0.8 = 0.2, stored as 51.
            a = a * a * (0.6f + 0.4f * a);  // bright core, soft falloff
            auto v = static_cast<uint32_t>(std::lround(a * 255));
            // The falloff is stored in the colour with alpha at full, because additive drawing
            // adds colour. `pitch` is in bytes, hence the division by 4.
            px[y * (s->pitch / 4) + x] = (255u << 24) | (v << 16) | (v << 8) | v;
        }
    glow_ = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (glow_ != nullptr) SDL_SetTextureBlendMode(glow_, SDL_BLENDMODE_ADD);
    return glow_;
}

// Fills rows in bands of three, each coloured at its middle. The bands cover every pixel, so no
// clear is needed beforehand. The last band is cut to fit: at height 10 it starts at row 9 and is
// one row high.
void SceneRenderer::DrawSky(SDL_Renderer* renderer, const Camera& camera, int width, int height) {
    const SkyLayout sky = SkyLayout::Of(camera, width, height);
    const int band = 3;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (int y = 0; y < height; y += band) {
        Color32 c8 = ToColor32(sky.At(static_cast<float>(y) + band * 0.5f));
        SDL_SetRenderDrawColor(renderer, c8.r, c8.g, c8.b, 255);
        SDL_Rect r{0, y, width, std::min(band, height - y)};
        SDL_RenderFillRect(renderer, &r);
    }
}

SDL_Texture* SceneRenderer::Target(SDL_Renderer* renderer, int width, int height) {
    if (owner_ != renderer) {
        ReleaseTextures();
        owner_ = renderer;
    }
    // Reused while the size matches; a new size replaces the texture.
    if (target_ != nullptr && targetW_ == width && targetH_ == height) return target_;
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    targetW_ = width;
    targetH_ = height;
    if (target_ != nullptr) {
        // The finished scene is opaque and is copied without blending; linear filtering smooths
        // the enlargement.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    }
    return target_;
}

// Draws the sorted triangles in as few calls as their order allows, merging just neighbours with
// equal blend and texture: glow, glow, mesh, glow takes three calls. It reads `triangles` alone,
// so the list must be built with sprites as triangles.
void SceneRenderer::Submit(SDL_Renderer* renderer) {
    std::size_t i = 0;
    const auto& tris = list_.triangles;
    while (i < tris.size()) {
        BlendMode blend = tris[i].blend;
        DrawTexture tex = tris[i].texture;
        batch_.clear();
        std::size_t j = i;
        for (; j < tris.size() && tris[j].blend == blend && tris[j].texture == tex; ++j)
            for (const DrawVertex& v : tris[j].v)
                batch_.push_back({{v.x, v.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.u, v.v}});
        SDL_BlendMode mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD
                             : blend == BlendMode::Alpha  ? SDL_BLENDMODE_BLEND
                                                          : SDL_BLENDMODE_NONE;
        SDL_Texture* texture = Texture(renderer, tex);
        // SDL takes the blend mode from the texture when there is one and from the renderer
        // otherwise.
        if (texture != nullptr)
            SDL_SetTextureBlendMode(texture, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer, mode);
        SDL_RenderGeometry(renderer, texture, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0);
        i = j;
    }
}

std::size_t SceneRenderer::Render(Context& context, SDL_Renderer* renderer, int width, int height) {
    Camera* camera = Camera::Main(context);
    if (camera == nullptr) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        return 0;
    }
    const auto* quality = context.Services().Find<RenderQuality>();
    const float scale = quality != nullptr ? std::clamp(quality->RenderScale, 0.1f, 1.0f) : 1.0f;
    // Scale 0.5 turns 1280 x 720 into 640 x 360; the lower limit of 1 keeps the size valid.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    SDL_Texture* target = w < width || h < height ? Target(renderer, w, h) : nullptr;
    // If the smaller target cannot be made or selected, the scene is drawn directly at full size.
    if (target != nullptr && SDL_SetRenderTarget(renderer, target) != 0) target = nullptr;
    const int drawW = target != nullptr ? w : width, drawH = target != nullptr ? h : height;
    DrawSky(renderer, *camera, drawW, drawH);
    BuildDrawList(context, *camera, drawW, drawH, Light, list_);
    Submit(renderer);
    if (target != nullptr) {
        // Drawing returns to the default target before the copy, which stretches the smaller image
        // over it.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, target, nullptr, nullptr);
    }
    return list_.triangles.size();
}

// Draws with the given camera at the given size into the target currently selected. RenderScale
// does not apply here, but the glow and particle rate settings still do.
std::size_t SceneRenderer::RenderWith(Context& context, const Camera& camera, SDL_Renderer* renderer,
                                      int width, int height) {
    DrawSky(renderer, camera, width, height);
    BuildDrawList(context, camera, width, height, Light, list_);
    Submit(renderer);
    return list_.triangles.size();
}

}  // namespace Engine
