/*
 * Builds the background themes as object trees under one root, and records for each a config
 * listing what can be shown: decoration groups, particle systems and equalizers. One function per
 * theme drives a shared builder, which first opens the theme and then creates its parts hidden,
 * adding each to the config. Placement comes from seeded random draws. Moving decorations carry a
 * motion component that, once running, turns and bobs them around the pose they were built with.
 */
#include "presentation/BackgroundThemes.hpp"

#include <cmath>
#include <random>
#include <string>

#include "platform/engine/Context.hpp"
#include "platform/engine/Template.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "presentation/EqualizerScript.hpp"
#include "presentation/EqualizerStandart.hpp"

namespace Lumenrun {

namespace {

using Engine::BlendMode;
using Engine::Color;
using Engine::GameObject;
using Engine::Material;
using Engine::Mesh;
using Engine::Vector3;

constexpr float kTwoPi = 6.28318530718f;

// Fixed-seed placement, so a theme looks the same on every build.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : rng_(seed) {}
    // Each draw advances the generator, so adding, removing or reordering draws shifts every later
    // placement from the same Scatter. Other themes keep their look, since each has its own
    // instance and seed.
    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    // Left or right of the lane, alternating.
    float Side(int i, float lo, float hi) { return (i % 2 == 0 ? -1.0f : 1.0f) * Range(lo, hi); }

private:
    std::mt19937 rng_;
};

// Creates the parts of one theme at a time and files them in the output. Begin has to come first:
// Group, Particles and Equalizer hang their objects on the theme it opened, and read theme_
// without a check.
class ThemeBuilder {
public:
    ThemeBuilder(Engine::Context& context, Engine::Transform& root, BackgroundThemes& out)
        : context_(context), root_(root), out_(out) {}

    std::shared_ptr<Material> NewMaterial(const char* name, Color color, BlendMode blend, bool lit,
                                          Color emission = {0, 0, 0, 1}) {
        auto material = Material::Create(name, color, blend);
        material->SetLit(lit);
        // Emission is applied only to lit materials; a color passed for an unlit one is ignored.
        if (lit) material->SetColor(Material::EmissionProperty, emission);
        out_.Materials.push_back(material);
        return material;
    }

    // Starts a theme: its root (shown) and its config.
    BackgroundConfig& Begin(BackgroundType type) {
        out_.Configs.push_back({});
        // The reference points at the entry just added. Each theme function is done with it before
        // the next Begin appends another entry, which may move the earlier ones.
        BackgroundConfig& config = out_.Configs.back();
        config.Type = type;
        theme_ = &context_.CreateGameObject("Theme " + std::string(BackgroundTypeName(type)), &root_);
        return config;
    }

    // A hidden group of decoration objects, listed among the theme's other objects.
    GameObject& Group(BackgroundConfig& config, const char* name) {
        GameObject& group = context_.CreateGameObject(name, &theme_->transform());
        group.SetActive(false);
        // The config holds plain addresses, here and for particles and equalizers, so it can be
        // used only as long as the objects exist.
        config.OtherObjects.push_back(&group);
        return group;
    }

    // Position, angles and scale are local to the group. Groups are left at their default pose, so
    // the numbers passed here read as theme coordinates. Mesh and material are shared pointers,
    // which lets many shapes use the same ones.
    GameObject& Shape(GameObject& group, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                      Vector3 position, Vector3 euler = {}, Vector3 scale = Vector3::One()) {
        GameObject& shape = context_.CreateGameObject("Shape", &group.transform());
        shape.transform().SetLocalPosition(position);
        shape.transform().SetLocalEulerAngles(euler);
        shape.transform().SetLocalScale(scale);
        shape.AddComponent<Engine::MeshRenderer>(std::move(mesh), std::move(material));
        return shape;
    }

    // Attaches the motion that ThemeMotion::Update carries out. With the default bobHeight of 0
    // the object only turns and its position is never written.
    static void Move(GameObject& object, Vector3 degreesPerSecond, float bobHeight = 0,
                     float bobSeconds = 4) {
        auto& motion = object.AddComponent<ThemeMotion>();
        motion.DegreesPerSecond = degreesPerSecond;
        motion.BobHeight = bobHeight;
        motion.BobSeconds = bobSeconds;
    }

    // A hidden particle system listed among the theme's particle systems.
    Engine::ParticleSystem& Particles(BackgroundConfig& config, const char* name, Vector3 position,
                                      Vector3 box, std::shared_ptr<Material> material) {
        GameObject& object = context_.CreateGameObject(name, &theme_->transform());
        object.transform().SetLocalPosition(position);
        auto& particles = object.AddComponent<Engine::ParticleSystem>();
        particles.ShapeBox = box;
        // The seed depends on the theme type alone: a type with the value 2 gives 2 * 7919 + 17 =
        // 15855. Each theme has one particle system; a second one in the same theme would get the
        // same seed.
        particles.RandomSeed = static_cast<uint32_t>(config.Type) * 7919u + 17u;
        object.AddComponent<Engine::ParticleSystemRenderer>().material = std::move(material);
        object.SetActive(false);
        config.ParticleSystems.push_back(&particles);
        return particles;
    }

    // A hidden equalizer object listed among the theme's equalizers; its bars are made when it is
    // first shown.
    template <class T>
    T& Equalizer(BackgroundConfig& config, const char* name, Vector3 position, Vector3 euler) {
        GameObject& object = context_.CreateGameObject(name, &theme_->transform());
        object.transform().SetLocalPosition(position);
        object.transform().SetLocalEulerAngles(euler);
        // Switched off before the component is added, because the caller sets the column prefab,
        // count and sizes only after this returns, and the bars must not be made before that.
        object.SetActive(false);
        T& equalizer = object.AddComponent<T>();
        config.Equalizers.push_back(&equalizer);
        return equalizer;
    }

    // One bar: a unit box standing on the bar's origin, so the bar's vertical scale is its height.
    static Engine::Template Bar(const char* name, float width, const std::shared_ptr<Material>& material) {
        auto mesh = Mesh::Box({1, 1, 1});
        // The lambda holds its own shared pointers to the mesh and material, so both outlive this
        // call and every bar stamped from the template uses the same pair.
        return Engine::Template(name, [mesh, width, material](GameObject& root) {
            GameObject& box = root.GetContext().CreateGameObject("Box", &root.transform());
            // Raising the box by half its height puts its bottom at 0. Scaling the root to a
            // height of 7 then stretches it from 0 to 7, upward only.
            box.transform().SetLocalPosition({0, 0.5f, 0});
            box.transform().SetLocalScale({width, 1, width});
            box.AddComponent<Engine::MeshRenderer>(mesh, material);
        });
    }

private:
    Engine::Context& context_;
    Engine::Transform& root_;
    BackgroundThemes& out_;
    // Root of the theme being built; null until the first Begin, then replaced by each later one.
    GameObject* theme_ = nullptr;
};

void Triangles(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::TRIANGLES);
    auto shape = b.NewMaterial("Theme Triangles", {0.95f, 0.35f, 0.8f, 1}, BlendMode::Opaque, true,
                               {0.22f, 0.03f, 0.16f, 1});
    auto edge =
        b.NewMaterial("Theme Triangles Glow", {1.0f, 0.45f, 0.85f, 0.55f}, BlendMode::Additive, false);
    auto prism = Mesh::Prism(1.0f, 0.35f, 3);
    GameObject& group = b.Group(config, "Triangles");
    Scatter s(11);
    for (int i = 0; i < 26; ++i) {
        const float size = s.Range(1.2f, 2.6f);
        // Every fifth prism glows: 0, 5, 10, 15, 20 and 25, six of the 26. Side puts even indices
        // at negative x and odd ones at positive x, at least 7 units out, which leaves the middle
        // open for the lane.
        GameObject& t = b.Shape(group, prism, i % 5 == 0 ? edge : shape,
                                {s.Side(i, 7.0f, 19.0f), s.Range(0.5f, 11.0f), s.Range(6.0f, 90.0f)},
                                {0, 0, s.Range(0, 360)}, {size, size, size});
        ThemeBuilder::Move(t, {s.Range(-20, 20), s.Range(-40, 40), s.Range(30, 90)}, s.Range(0.3f, 1.2f),
                           s.Range(3, 6));
    }
    auto spark = b.NewMaterial("Theme Sparks", {1.0f, 0.6f, 0.9f, 0.8f}, BlendMode::Additive, false);
    auto& sparks = b.Particles(config, "Sparks", {0, 5, 45}, {44, 12, 80}, spark);
    sparks.Direction = {0, 1, 0};
    sparks.DirectionSpread = 0.4f;
    sparks.StartSpeed = 0.6f;
    sparks.StartLifetime = 4;
    sparks.StartSize = 0.25f;
    sparks.StartSizeRandom = 0.1f;
    sparks.RateOverTime = 40;
    // The cap sits above the steady count: 40 a second living 4 seconds is about 160. Raising the
    // rate or lifetime past 240 together would make the cap hold back new particles. The other
    // themes follow the same pattern.
    sparks.MaxParticles = 240;
}

void WhiteSphere(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::WHITE_SPHERE);
    auto white = b.NewMaterial("Theme Sphere", {0.97f, 0.97f, 1.0f, 1}, BlendMode::Opaque, false);
    auto halo = b.NewMaterial("Theme Sphere Halo", {0.9f, 0.95f, 1.0f, 0.65f}, BlendMode::Additive, false);
    GameObject& group = b.Group(config, "Sphere");
    GameObject& sphere = b.Shape(group, Mesh::Sphere(9.0f, 18, 28), white, {0, 15, 70});
    sphere.AddComponent<Engine::GlowRenderer>(halo, 40.0f);
    // No turning, only a slow rise and fall of 0.8 units over 8 seconds.
    ThemeBuilder::Move(sphere, {0, 0, 0}, 0.8f, 8);
    auto moon = Mesh::Sphere(1.0f, 8, 12);
    Scatter s(23);
    for (int i = 0; i < 7; ++i) {
        // Seven even steps around a full circle, about 51 degrees apart. Dividing by 7 rather than
        // 6 keeps the last moon off the first.
        const float a = static_cast<float>(i) / 7.0f * kTwoPi;
        const float r = s.Range(13.0f, 19.0f);
        const float size = s.Range(0.7f, 1.6f);
        // The 0.6 flattens the circle into an ellipse around the sphere's height of 15. With r =
        // 15 at the top, a moon would stand at 15 + 9 = 24. At z = 64 the moons' centers are
        // nearer than the sphere's, which is at 70.
        GameObject& m = b.Shape(group, moon, white, {std::cos(a) * r, 15 + std::sin(a) * r * 0.6f, 64}, {},
                                {size, size, size});
        m.AddComponent<Engine::GlowRenderer>(halo, size * 5);
        ThemeBuilder::Move(m, {}, s.Range(0.5f, 1.5f), s.Range(3, 7));
    }
    auto sparkle = b.NewMaterial("Theme Sparkles", {1, 1, 1, 0.9f}, BlendMode::Additive, false);
    auto& sparkles = b.Particles(config, "Sparkles", {0, 8, 45}, {50, 22, 80}, sparkle);
    sparkles.Direction = {0, 0, -1};
    sparkles.DirectionSpread = 0.2f;
    sparkles.StartSpeed = 1.5f;
    sparkles.StartLifetime = 3;
    sparkles.StartSize = 0.18f;
    sparkles.StartSizeRandom = 0.1f;
    sparkles.RateOverTime = 70;
    sparkles.MaxParticles = 300;
}

void Snowflakes(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::SNOWFLAKE);
    auto ice = b.NewMaterial("Theme Snowflake", {0.7f, 0.88f, 1.0f, 0.9f}, BlendMode::Additive, false);
    auto frost = b.NewMaterial("Theme Frost", {0.85f, 0.95f, 1.0f, 1}, BlendMode::Opaque, false);
    auto star = Mesh::Star(1.0f, 0.38f, 6);
    GameObject& group = b.Group(config, "Snowflakes");
    Scatter s(37);
    for (int i = 0; i < 30; ++i) {
        const float size = s.Range(0.9f, 2.2f);
        // Every third flake is opaque frost, ten of the 30; the rest are additive ice.
        GameObject& f = b.Shape(group, star, i % 3 == 0 ? frost : ice,
                                {s.Side(i, 6.0f, 20.0f), s.Range(1.0f, 13.0f), s.Range(6.0f, 90.0f)},
                                {0, s.Range(-30, 30), s.Range(0, 60)}, {size, size, size});
        ThemeBuilder::Move(f, {0, s.Range(-25, 25), s.Range(25, 80)}, s.Range(0.4f, 1.0f), s.Range(4, 8));
    }
    auto flake = b.NewMaterial("Theme Snow", {0.92f, 0.96f, 1.0f, 0.95f}, BlendMode::Additive, false);
    auto& snow = b.Particles(config, "Snow", {0, 16, 45}, {54, 2, 84}, flake);
    snow.Direction = {0, -1, 0};
    snow.DirectionSpread = 0.25f;
    snow.StartSpeed = 2.2f;
    // Long enough to fall through the scene: 8 seconds at 2.2 units is 17.6, from a start around y
    // = 16 to about -1.6. At 90 a second that keeps some 720 flakes alive, under the cap of 800.
    snow.StartLifetime = 8;
    snow.StartSize = 0.2f;
    snow.StartSizeRandom = 0.08f;
    snow.RateOverTime = 90;
    snow.MaxParticles = 800;
}

void Walls(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::WALLS);
    auto wall = b.NewMaterial("Theme Walls", {0.28f, 0.45f, 1.0f, 1}, BlendMode::Opaque, true,
                              {0.04f, 0.08f, 0.3f, 1});
    auto edge = b.NewMaterial("Theme Wall Edges", {0.3f, 0.95f, 1.0f, 0.9f}, BlendMode::Additive, false);
    auto box = Mesh::Box({1, 1, 1});
    GameObject& group = b.Group(config, "Walls");
    Scatter s(41);
    for (int row = 0; row < 16; ++row) {
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? -10.5f : 10.5f;
            // Sixteen rows run from z = 3 to z = 90. Both sides share the row's z, but each draws
            // its own height.
            const float z = 3.0f + static_cast<float>(row) * 5.8f;
            const float h = s.Range(4.0f, 15.0f);
            // Centering at h / 2 - 1.5 keeps every foot at -1.5 whatever the height. For h = 10
            // the block is centered at 3.5 and spans -1.5 to 8.5.
            b.Shape(group, box, wall, {x, h * 0.5f - 1.5f, z}, {}, {2.4f, h, 3.6f});
            // The cap is 0.2 thick and centered 0.1 above the block's top, so it rests on it; for
            // h = 10 it covers 8.5 to 8.7. It is also slightly wider and deeper, which gives it an
            // overhang.
            b.Shape(group, box, edge, {x, h - 1.4f, z}, {}, {2.6f, 0.2f, 3.8f});
            // Every third row gets an upright strip as tall as its block. The block's near face is
            // at z - 1.8, so z - 2.0 holds the strip just in front of it, where it is not buried.
            if (row % 3 == 0)
                b.Shape(group, box, edge, {x * 0.93f, h * 0.5f - 1.5f, z - 2.0f}, {}, {0.15f, h, 0.15f});
        }
    }
    auto ember = b.NewMaterial("Theme Embers", {1.0f, 0.55f, 0.2f, 0.9f}, BlendMode::Additive, false);
    auto& embers = b.Particles(config, "Embers", {0, -1, 45}, {22, 1, 84}, ember);
    embers.Direction = {0, 1, 0};
    embers.DirectionSpread = 0.3f;
    embers.StartSpeed = 1.8f;
    embers.StartLifetime = 5;
    embers.StartSize = 0.14f;
    embers.StartSizeRandom = 0.05f;
    embers.RateOverTime = 60;
    embers.MaxParticles = 400;
}

void Donuts(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::DONUTS);
    auto dough = b.NewMaterial("Theme Donuts", {1.0f, 0.7f, 0.3f, 1}, BlendMode::Opaque, true,
                               {0.25f, 0.12f, 0.02f, 1});
    auto glaze =
        b.NewMaterial("Theme Glaze", {1.0f, 0.5f, 0.7f, 1}, BlendMode::Opaque, true, {0.2f, 0.05f, 0.1f, 1});
    auto ring = Mesh::Torus(1.0f, 0.36f, 20, 9);
    GameObject& group = b.Group(config, "Donuts");
    Scatter s(53);
    for (int i = 0; i < 18; ++i) {
        const float size = s.Range(1.3f, 2.4f);
        GameObject& d = b.Shape(group, ring, i % 2 == 0 ? dough : glaze,
                                {s.Side(i, 8.0f, 18.0f), s.Range(1.0f, 11.0f), s.Range(8.0f, 90.0f)},
                                {s.Range(0, 90), s.Range(0, 90), 0}, {size, size, size});
        ThemeBuilder::Move(d, {s.Range(20, 60), s.Range(15, 45), 0}, s.Range(0.3f, 1.0f), s.Range(3, 6));
    }
    auto halo = b.NewMaterial("Theme Great Ring", {1.0f, 0.8f, 0.4f, 1.0f}, BlendMode::Additive, false);
    GameObject& great = b.Shape(group, Mesh::Torus(14.0f, 0.7f, 56, 8), halo, {0, 6, 66});
    // At 12 degrees a second one full turn takes 30 seconds.
    ThemeBuilder::Move(great, {0, 0, 12});
    auto crumb = b.NewMaterial("Theme Crumbs", {1.0f, 0.85f, 0.5f, 0.7f}, BlendMode::Additive, false);
    auto& crumbs = b.Particles(config, "Crumbs", {0, 6, 50}, {40, 14, 70}, crumb);
    crumbs.Direction = {0, -1, 0};
    crumbs.DirectionSpread = 0.6f;
    crumbs.StartSpeed = 0.4f;
    crumbs.StartLifetime = 5;
    crumbs.StartSize = 0.3f;
    crumbs.StartSizeRandom = 0.15f;
    crumbs.RateOverTime = 25;
    crumbs.MaxParticles = 200;
}

// Sets what the standard and ring equalizers share. It also writes MaxHeightMax, so a theme's own
// limit has to be assigned after this call, as each caller here does, or it would be replaced by
// 12.
void SpectrumBars(SpectrumEqualizer& eq, Engine::Template bar, int columns, float baseSize, float minHeight) {
    eq.ColumnPrefab = std::move(bar);
    eq.ColumnCount = columns;
    eq.BaseSize = baseSize;
    eq.MinHeight = minHeight;
    eq.MaxHeightMax = 12;
    eq.UpdateSentivity = 0.8f;
}

void StandardEq(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::STANDARD_EQ);
    auto bars = b.NewMaterial("Theme Bars", {0.3f, 1.0f, 0.55f, 0.95f}, BlendMode::Additive, false);
    auto side = b.NewMaterial("Theme Side Bars", {0.2f, 0.7f, 1.0f, 1}, BlendMode::Opaque, true,
                              {0.05f, 0.2f, 0.35f, 1});
    auto& front = b.Equalizer<EqualizerStandart>(config, "Equalizer Front", {0, -2, 58}, {});
    SpectrumBars(front, ThemeBuilder::Bar("Bar", 1.0f, bars), 32, 64, 0.5f);
    front.MaxHeightMax = 18;
    for (float x : {-12.0f, 12.0f}) {
        // A quarter turn about the vertical axis makes each row run along the lane instead of
        // across it. Both sides use the same angle and differ only in x and name.
        auto& row = b.Equalizer<EqualizerStandart>(config, x < 0 ? "Equalizer Left" : "Equalizer Right",
                                                   {x, -1.5f, 52}, {0, -90, 0});
        SpectrumBars(row, ThemeBuilder::Bar("Bar", 1.0f, side), 32, 76, 0.3f);
        row.MaxHeightMax = 7;
    }
    auto rail = b.NewMaterial("Theme Rails", {0.3f, 1.0f, 0.6f, 0.8f}, BlendMode::Additive, false);
    GameObject& rails = b.Group(config, "Rails");
    auto box = Mesh::Box({1, 1, 1});
    // These rails are 80 long and centered on z = 52, the same as the side rows, so they cover 12
    // to 92. At 10.6 they lie 1.4 units inward of the rows.
    for (float x : {-10.6f, 10.6f}) b.Shape(rails, box, rail, {x, -1.4f, 52}, {}, {0.12f, 0.12f, 80});
    b.Shape(rails, box, rail, {0, -1.9f, 57}, {}, {66, 0.12f, 0.12f});
    auto glow = b.NewMaterial("Theme Pulse", {0.4f, 1.0f, 0.7f, 0.7f}, BlendMode::Additive, false);
    auto& pulse = b.Particles(config, "Pulse", {0, 0, 45}, {26, 2, 84}, glow);
    pulse.Direction = {0, 1, 0};
    pulse.StartSpeed = 2.5f;
    pulse.StartLifetime = 3;
    pulse.StartSize = 0.2f;
    pulse.RateOverTime = 35;
    pulse.MaxParticles = 200;
}

void CircleEq(ThemeBuilder& b) {
    BackgroundConfig& config = b.Begin(BackgroundType::CIRCLE_EQ);
    auto bars = b.NewMaterial("Theme Ring", {1.0f, 0.45f, 0.3f, 1}, BlendMode::Opaque, false);
    auto& ring = b.Equalizer<EqualizerScript>(config, "Equalizer Ring", {0, 6.5f, 50}, {});
    SpectrumBars(ring, ThemeBuilder::Bar("Bar", 1.0f, bars), 48, 25, 0.6f);
    // The columns circle at 11 units. The hoop and the core below use the same center, (0, 6.5,
    // 50), so moving the ring means moving all of them, and the particle source too.
    ring.circleRadius = 11.0f;
    ring.MaxHeightMax = 9;
    auto inner = b.NewMaterial("Theme Inner Ring", {1.0f, 0.6f, 0.4f, 0.8f}, BlendMode::Additive, false);
    GameObject& centre = b.Group(config, "Core");
    GameObject& hoop = b.Shape(centre, Mesh::Torus(10.4f, 0.2f, 64, 6), inner, {0, 6.5f, 50});
    ThemeBuilder::Move(hoop, {0, 0, -20});
    auto tunnelRing =
        b.NewMaterial("Theme Tunnel Rings", {1.0f, 0.35f, 0.45f, 0.7f}, BlendMode::Additive, false);
    for (int i = 0; i < 3; ++i) {
        // Three frames stand at z = 14, 26 and 38, between the lane's start and the ring.
        // Neighbors turn opposite ways: 15, -15, then 15 degrees a second.
        GameObject& frame = b.Shape(centre, Mesh::Torus(9.0f, 0.25f, 8, 4), tunnelRing,
                                    {0, 4, 14.0f + 12.0f * static_cast<float>(i)}, {0, 0, 22.5f});
        ThemeBuilder::Move(frame, {0, 0, i % 2 == 0 ? 15.0f : -15.0f});
    }
    auto core = b.NewMaterial("Theme Core", {1.0f, 0.6f, 0.35f, 0.9f}, BlendMode::Additive, false);
    GameObject& sun = b.Shape(centre, Mesh::Sphere(1.8f, 10, 16), core, {0, 6.5f, 50});
    sun.AddComponent<Engine::GlowRenderer>(core, 18.0f);
    auto streak = b.NewMaterial("Theme Tunnel", {1.0f, 0.7f, 0.5f, 0.9f}, BlendMode::Additive, false);
    auto& tunnel = b.Particles(config, "Tunnel", {0, 6.5f, 50}, {3, 3, 2}, streak);
    tunnel.Direction = {0, 0, -1};
    tunnel.DirectionSpread = 0.35f;
    tunnel.StartSpeed = 12;
    // At 12 units a second for 5 seconds a streak covers about 60 units, from z = 50 to around
    // -10, so it crosses the whole stretch in front of the ring before it dies.
    tunnel.StartLifetime = 5;
    tunnel.StartSize = 0.35f;
    tunnel.RateOverTime = 70;
    tunnel.MaxParticles = 400;
}

}  // namespace

// Takes the pose the builder gave the object as the base for all motion, so that pose has to be
// set before this runs. Moving the object later has no lasting effect while it bobs, since Update
// writes from origin.
void ThemeMotion::Start() {
    origin = transform().LocalPosition();
    angle = transform().LocalEulerAngles();
}

void ThemeMotion::Update() {
    const auto dt = static_cast<float>(GetContext().GetTime().DeltaTime());
    time += dt;
    // The angle is summed here and written out, not read back from the transform, so the turn does
    // not depend on how the transform reports its angles.
    angle += DegreesPerSecond * dt;
    transform().SetLocalEulerAngles(angle);
    // The second test also keeps the division below away from zero.
    if (BobHeight != 0.0f && BobSeconds > 0.0f) {
        Vector3 p = origin;
        // The offset is measured from origin each time, so it cannot build up over frames. With a
        // height of 0.8 and a period of 8 seconds, it is 0.8 at 2 seconds, 0 at 4 and -0.8 at 6.
        p.y += BobHeight * std::sin(time / BobSeconds * kTwoPi);
        transform().SetLocalPosition(p);
    }
}

BackgroundThemes BuildBackgroundThemes(Engine::Context& context, Engine::Transform* parent) {
    BackgroundThemes themes;
    themes.Root = &context.CreateGameObject("Backgrounds", parent);
    // The builder writes into themes by reference, so it must not be used after themes is gone;
    // here both are local and the builder is dropped on return.
    ThemeBuilder builder(context, themes.Root->transform(), themes);
    // The order of these calls is the order of the entries in Configs.
    Triangles(builder);
    WhiteSphere(builder);
    Snowflakes(builder);
    Walls(builder);
    Donuts(builder);
    StandardEq(builder);
    CircleEq(builder);
    return themes;
}

}  // namespace Lumenrun
