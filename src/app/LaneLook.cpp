/*
 * Builds one set of materials and meshes and hands them by shared pointer to the renderers of the
 * lane's objects. Make has to come first, since the other methods read the members it fills and
 * some dereference them. Bodies and sparks draw with the shared materials, so recolouring one of
 * these shows on everything drawn with it; flashes and decoy outlines get a material of their own,
 * because their opacity is animated per object. The Dress methods add components and children
 * without looking for earlier ones, so an object is meant to be dressed once.
 */
#include "app/LaneLook.hpp"

#include <string>

#include "app/LaneEffects.hpp"
#include "platform/engine/Context.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Lumenrun {

using Engine::BlendMode;
using Engine::Material;

namespace {

Engine::GameObject& Child(Engine::GameObject& parent, const char* name) {
    return parent.GetContext().CreateGameObject(name, &parent.transform());
}

// An unlit additive material of its own, starting in `source`'s colour.
std::shared_ptr<Material> OwnGlow(const std::string& name, const Material& source) {
    // The colour copied here is a starting value; the FadeOutFlash or Flicker that is given this
    // material overwrites it from the source as it runs.
    auto material = Material::Create(name, source.MainColor(), BlendMode::Additive);
    material->SetLit(false);
    material->SetDoubleSided(true);
    return material;
}

struct SparkShape {
    int32_t count;
    float speed, lifetime, size, spread;
    Engine::Vector3 box;
    float gravity = 0;
};

// A burst of `shape.count` sparks in `material`'s colour each time `fx` is activated.
void Sparks(Engine::GameObject& fx, const std::shared_ptr<Material>& material, const SparkShape& shape) {
    auto& ps = fx.AddComponent<Engine::ParticleSystem>();
    ps.Looping = false;
    ps.Duration = 0.05f;
    // The whole count is emitted within Duration: 14 sparks over 0.05 s make a rate of 280 a
    // second. MaxParticles then holds the burst to the same count. A change of Duration needs no
    // other edit, as the rate is derived from it.
    ps.RateOverTime = static_cast<float>(shape.count) / ps.Duration;
    ps.MaxParticles = shape.count;
    ps.StartLifetime = shape.lifetime;
    ps.StartSpeed = shape.speed;
    ps.StartSpeedRandom = shape.speed * 0.4f;
    ps.StartSize = shape.size;
    ps.StartSizeRandom = shape.size * 0.4f;
    ps.Direction = {0, 1, 0};
    ps.DirectionSpread = shape.spread;
    ps.ShapeBox = shape.box;
    ps.GravityModifier = shape.gravity;
    ps.FadeIn = 0;
    // Sparks can use the shared material itself, because nothing here animates its opacity.
    fx.AddComponent<Engine::ParticleSystemRenderer>().material = material;
}

// A child "Flash" drawn with `mesh` (or, without one, as a glow of `glowSize`) that grows from
// `from` to `to` and fades out over `seconds`, tinted like `source`.
Engine::GameObject& Flash(Engine::GameObject& fx, const std::shared_ptr<Material>& source,
                          std::shared_ptr<Engine::Mesh> mesh, float glowSize, float from, float to,
                          float seconds, float alpha) {
    auto& flash = Child(fx, "Flash");
    auto material = OwnGlow(fx.Name() + "Flash", *source);
    // The mesh decides the kind of flash: with one, `glowSize` is ignored. Either way the renderer
    // is added before FadeOutFlash, whose Awake looks for a GlowRenderer on this object to learn
    // its base size.
    if (mesh)
        flash.AddComponent<Engine::MeshRenderer>(std::move(mesh), material);
    else
        flash.AddComponent<Engine::GlowRenderer>(material, glowSize);
    auto& fade = flash.AddComponent<FadeOutFlash>();
    // FadeOutFlash reads these fields when it is enabled, so they must be set before the effect is
    // first activated.
    fade.source = source;
    fade.material = material;
    fade.Alpha = alpha;
    fade.Seconds = seconds;
    fade.FromScale = from;
    fade.ToScale = to;
    // Returned so that a caller can place the flash; it starts at the origin of `fx`.
    return flash;
}

}  // namespace

// Each call makes a fresh set. Copying the resulting LaneLook copies pointers, so the copies go on
// sharing the same materials and meshes and are recoloured together.
LaneLook LaneLook::Make() {
    LaneLook l;
    l.tile = Material::Create("Tile", {0.55f, 0.9f, 1.0f, 1});
    l.tile->SetColor(Material::EmissionProperty, {0.05f, 0.25f, 0.35f, 1});
    l.rail = Material::Create("Rail", {0.3f, 0.8f, 1.0f, 0.9f}, BlendMode::Additive);
    l.hero = Material::Create("Hero", {1.0f, 0.97f, 0.9f, 1});
    l.hero->SetColor(Material::EmissionProperty, {0.35f, 0.3f, 0.25f, 1});
    l.heroGlow = Material::Create("HeroGlow", {1.0f, 0.8f, 0.55f, 0.9f}, BlendMode::Additive);
    l.orb = Material::Create("Orb", {1.0f, 0.85f, 0.3f, 1});
    l.orb->SetColor(Material::EmissionProperty, {0.5f, 0.35f, 0.05f, 1});
    l.orbGlow = Material::Create("OrbGlow", {1.0f, 0.7f, 0.2f, 0.8f}, BlendMode::Additive);
    l.hoop = Material::Create("Hoop", {0.4f, 1.0f, 0.6f, 1}, BlendMode::Additive);
    l.shape = Material::Create("Shape", {0.9f, 0.4f, 0.9f, 1});
    l.shape->SetColor(Material::EmissionProperty, {0.12f, 0.02f, 0.15f, 1});
    // The sky is described by three named colours instead of one main colour, so it does not go
    // through Material::Create.
    l.sky = std::make_shared<Material>("Sky");
    l.sky->SetColor("_TopColor", {0.12f, 0.02f, 0.16f, 1});
    l.sky->SetColor("_HorizonColor", {0.9f, 0.27f, 0.55f, 1});
    l.sky->SetColor("_GroundColor", {0.04f, 0.0f, 0.06f, 1});
    l.dust = Material::Create("Dust", {1.0f, 0.8f, 1.0f, 0.8f}, BlendMode::Additive);
    l.streak = Material::Create("Streak", {0.8f, 0.9f, 1.0f, 0.7f}, BlendMode::Additive);
    l.tileGlow = Material::Create("TileGlow", {0.6f, 0.95f, 1.0f, 1}, BlendMode::Additive);
    l.marker = Material::Create("Marker", {0.7f, 0.92f, 1.0f, 0.8f}, BlendMode::Additive);
    l.marker->SetLit(false);
    l.marker->SetDoubleSided(true);
    l.finish = Material::Create("Finish", {1.0f, 0.9f, 0.6f, 1}, BlendMode::Additive);

    l.tileMesh = Engine::Mesh::Tile(1.5f, 0.18f, 1.5f, {0.25f, 0.35f, 0.55f, 1});
    // Same dimensions as the tile, with another colour as last argument; the two must stay equal
    // in size, as edgeMesh and the edge offsets in DressDecoy are fitted to 1.5.
    l.decoyMesh = Engine::Mesh::Tile(1.5f, 0.18f, 1.5f, {0.55f, 0.25f, 0.5f, 1});
    l.railMesh = Engine::Mesh::Box({0.07f, 0.02f, 0.9f});
    l.heroMesh = Engine::Mesh::Sphere(0.35f, 10, 14);
    l.orbMesh = Engine::Mesh::Sphere(0.17f, 5, 8);
    l.hoopMesh = Engine::Mesh::Torus(1.1f, 0.07f, 24, 5);
    l.prismMesh = Engine::Mesh::Prism(2.2f, 0.6f, 3);
    l.donutMesh = Engine::Mesh::Torus(2.0f, 0.55f, 18, 8);
    l.ringMesh = Engine::Mesh::Torus(0.8f, 0.05f, 28, 4);
    // The length 1.56 is twice the 0.78 at which DressDecoy places the strips, so that
    // neighbouring strips meet at the corners.
    l.edgeMesh = Engine::Mesh::Box({0.06f, 0.03f, 1.56f});
    l.gateMesh = Engine::Mesh::Box({7.2f, 0.05f, 0.1f});
    l.postMesh = Engine::Mesh::Box({0.06f, 2.6f, 0.06f});
    return l;
}

void LaneLook::DressTile(Engine::GameObject& o) const {
    o.AddComponent<Engine::MeshRenderer>(tileMesh, tile);
}

void LaneLook::DressOrb(Engine::GameObject& o) const {
    o.AddComponent<Engine::MeshRenderer>(orbMesh, orb);
    o.AddComponent<Engine::GlowRenderer>(orbGlow, 0.9f);
}

void LaneLook::DressHoop(Engine::GameObject& o) const {
    o.AddComponent<Engine::MeshRenderer>(hoopMesh, hoop);
}

void LaneLook::DressHero(Engine::GameObject& o) const {
    o.AddComponent<Engine::MeshRenderer>(heroMesh, hero);
    o.AddComponent<Engine::GlowRenderer>(heroGlow, 1.6f);
}

void LaneLook::DressDecoy(Engine::GameObject& o) const {
    // Drawn with the shared tile material, so a recolouring of the tiles takes the decoys along;
    // the difference lies in the mesh and the outline.
    o.AddComponent<Engine::MeshRenderer>(decoyMesh, tile);
    auto outline = OwnGlow("DecoyEdge", *tileGlow);
    // Left and right edges, then the near and far ones (the same strip turned across).
    const struct {
        // Half the tile's width plus half a strip's: 0.75 + 0.03 = 0.78, which sets the strips
        // against the tile's sides from outside.
        float x, z, yaw;
    } edges[] = {{-0.78f, 0, 0}, {0.78f, 0, 0}, {0, -0.78f, 90}, {0, 0.78f, 90}};
    for (const auto& e : edges) {
        auto& edge = Child(o, "Edge");
        edge.transform().SetLocalPosition({e.x, 0.02f, e.z});
        edge.transform().SetLocalEulerAngles({0, e.yaw, 0});
        edge.AddComponent<Engine::MeshRenderer>(edgeMesh, outline);
    }
    // One flicker on the root serves all four edges, since they share `outline`. With these values
    // the opacity moves between 0.6 x (1 - 0.8) = 0.12 and 0.6. The phase set below comes from the
    // object's id: id 9 gives 2/7 of a turn, and ids seven apart breathe together.
    auto& flicker = o.AddComponent<Flicker>();
    flicker.source = tileGlow;
    flicker.material = outline;
    flicker.HueShift = 0.35f;
    flicker.Alpha = 0.6f;
    flicker.Depth = 0.8f;
    flicker.PeriodSeconds = 2.2f;
    // Decoys side by side do not breathe in step.
    flicker.Phase = static_cast<float>(o.Id() % 7) / 7.0f;
}

void LaneLook::DressTrackPoint(Engine::GameObject& o) const {
    auto& gate = Child(o, "Gate");
    gate.transform().SetLocalPosition({0, -0.28f, 0});
    gate.AddComponent<Engine::MeshRenderer>(gateMesh, marker);
    // Half of the gate's 7.2, so the posts stand at its two ends.
    for (float x : {-3.6f, 3.6f}) {
        auto& post = Child(o, "Post");
        post.transform().SetLocalPosition({x, 1.0f, 0});
        post.AddComponent<Engine::MeshRenderer>(postMesh, marker);
    }
    auto& label = Child(o, "Label");
    label.transform().SetLocalPosition({0, 2.9f, 0});
    // No mesh yet: MarkerLabel builds it in LateUpdate once the marker's text is no longer empty.
    label.AddComponent<Engine::MeshRenderer>(nullptr, marker);
    // MarkerLabel reads the TrackPointScript of its own object, so it goes on the root `o`, not on
    // the label child. Glyphs rise from the label's origin, so a height of 1.4 at y = 2.9 reaches
    // up to 4.3.
    auto& text = o.AddComponent<MarkerLabel>();
    text.Label = &label;
    text.Height = 1.4f;
}

void LaneLook::DressPerfectHit(Engine::GameObject& fx) const {
    Sparks(fx, tileGlow, {14, 2.6f, 0.5f, 0.1f, 0.6f, {1.2f, 0.05f, 1.2f}});
    // A ring lying on the tile.
    Engine::Transform& ring = Flash(fx, tileGlow, ringMesh, 0, 0.7f, 1.7f, 0.45f, 1.0f).transform();
    // FadeOutFlash writes the local scale alone, so this offset and the quarter turn hold while
    // the ring grows.
    ring.SetLocalPosition({0, 0.04f, 0});
    ring.SetLocalEulerAngles({90, 0, 0});
}

void LaneLook::DressOrbBurst(Engine::GameObject& fx) const {
    Sparks(fx, orbGlow, {16, 2.2f, 0.45f, 0.09f, 1.0f, {0.3f, 0.3f, 0.3f}});
    // The null mesh selects the glow: its size goes from 1.2 to 1.2 x 2.6 = 3.12.
    Flash(fx, orbGlow, nullptr, 1.2f, 1.0f, 2.6f, 0.35f, 0.9f);
}

void LaneLook::DressHoopBurst(Engine::GameObject& fx) const {
    Sparks(fx, hoop, {26, 1.5f, 0.5f, 0.09f, 1.0f, {2.2f, 2.2f, 0.1f}});
    // Starting at scale 1 with the hoop's own mesh, the flash begins exactly on the hoop's outline
    // and widens from there.
    Flash(fx, hoop, hoopMesh, 0, 1.0f, 1.45f, 0.4f, 0.9f);
}

void LaneLook::DressFinish(Engine::GameObject& fx) const {
    auto& ps = fx.AddComponent<Engine::ParticleSystem>();
    // A steady stream rather than the short burst of Sparks, so the system is set up here. About
    // 90 x 1.1 = 99 particles are alive at once, below the cap of 200.
    ps.RateOverTime = 90;
    ps.MaxParticles = 200;
    ps.StartLifetime = 1.1f;
    ps.StartSpeed = 3.5f;
    ps.StartSpeedRandom = 1.2f;
    ps.StartSize = 0.13f;
    ps.StartSizeRandom = 0.05f;
    ps.Direction = {0, 1, 0};
    ps.DirectionSpread = 0.7f;
    ps.GravityModifier = 0.25f;
    ps.ShapeBox = {0.7f, 0.7f, 0.7f};
    fx.AddComponent<Engine::ParticleSystemRenderer>().material = finish;
    Flash(fx, finish, nullptr, 1.5f, 1.0f, 3.6f, 1.6f, 0.9f);
}

void LaneLook::DressCamera(Engine::Camera& camera) const {
    camera.FieldOfView = FieldOfView;
    // The shared sky material, so a later change of its colours reaches this camera without
    // dressing it again.
    camera.SkyMaterial = sky;
    camera.FadeStart = 35;
    camera.FadeEnd = 95;
}

Engine::ParticleSystem& LaneLook::AddDust(Engine::Context& context, Engine::Transform& rig) const {
    auto& object = context.CreateGameObject("PerfectParticles", &rig);
    object.transform().SetLocalPosition({0, 1.5f, 25});
    auto& particles = object.AddComponent<Engine::ParticleSystem>();
    particles.ShapeBox = {16, 6, 50};
    particles.Direction = {0, 1, 0};
    particles.DirectionSpread = 0.3f;
    particles.StartSpeed = 0.6f;
    particles.StartLifetime = 3;
    particles.StartSize = 0.22f;
    particles.StartSizeRandom = 0.1f;
    // At 60 a second and 3 s of life some 180 are alive. The cap of 300 leaves a caller room up to
    // 100 a second; beyond that the cap, not the rate, decides.
    particles.RateOverTime = 60;
    particles.MaxParticles = 300;
    object.AddComponent<Engine::ParticleSystemRenderer>().material = dust;
    return particles;
}

Engine::ParticleSystem& LaneLook::AddStreaks(Engine::Context& context, Engine::Transform& rig,
                                             float lengthScale) const {
    auto& object = context.CreateGameObject("Streaks", &rig);
    object.transform().SetLocalPosition({0, 2.5f, 40});
    auto& streaks = object.AddComponent<Engine::ParticleSystem>();
    streaks.ShapeBox = {18, 8, 4};
    streaks.Direction = {0, 0, -1};
    // Speed and lifetime belong together: 30 x 1.4 = 42 units carry a streak from z = 40 to just
    // behind the rig's origin. A shorter life would make streaks vanish ahead of the hero.
    streaks.StartSpeed = 30;
    streaks.StartLifetime = 1.4f;
    streaks.StartSize = 0.05f;
    streaks.RateOverTime = 60;
    streaks.MaxParticles = 200;
    auto& renderer = object.AddComponent<Engine::ParticleSystemRenderer>();
    renderer.RenderMode = Engine::ParticleRenderMode::Stretch;
    renderer.LengthScale = lengthScale;
    renderer.material = streak;
    return streaks;
}

}  // namespace Lumenrun
