#include "app/DemoLane.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/render/Camera.hpp"
#include "platform/render/ColorConversion.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Lumenrun {

namespace {

using Engine::Color;
using Engine::Vector3;

constexpr float TileStep = 3.0f;  // lane units between tiles
constexpr int TileCount = 60;
constexpr float HopSeconds = 0.42f;  // one hop per tile
constexpr float HopHeight = 1.1f;

float LaneX(int index) {
    // A winding pattern within the lane's half-width.
    return 1.9f * std::sin(static_cast<float>(index) * 0.55f) * std::cos(static_cast<float>(index) * 0.17f);
}

struct Look {
    std::shared_ptr<Engine::Material> tile, rail, hero, heroGlow, orb, orbGlow, hoop, shape, sky, dust,
        streak;
};

// Drifts the hue of the shared materials, like the play scene's colour controller.
class DemoHueDrift : public Engine::Component {
public:
    explicit DemoHueDrift(Look look) : look_(std::move(look)) {}

protected:
    void Update() override {
        hue_ += static_cast<float>(GetContext().GetTime().DeltaTime()) * 0.02f;
        if (hue_ > 1) hue_ -= 1;
        auto shift = [&](Engine::Material& m, const char* property, float offset, float s, float v,
                         float a = 1) {
            Color c = Engine::HSVToRGB(hue_ + offset, s, v);
            c.a = a;
            m.SetColor(property, c);
        };
        shift(*look_.tile, Engine::Material::ColorProperty, 0.0f, 0.45f, 0.85f);
        shift(*look_.tile, Engine::Material::EmissionProperty, 0.0f, 0.9f, 0.3f);
        shift(*look_.rail, Engine::Material::ColorProperty, 0.0f, 0.7f, 1.0f, 0.9f);
        shift(*look_.sky, "_TopColor", 0.22f, 0.9f, 0.16f);
        shift(*look_.sky, "_HorizonColor", 0.4f, 0.7f, 0.9f);
        shift(*look_.sky, "_GroundColor", 0.25f, 0.9f, 0.06f);
        shift(*look_.shape, Engine::Material::ColorProperty, 0.33f, 0.55f, 0.85f);
        shift(*look_.hoop, Engine::Material::ColorProperty, 0.12f, 0.6f, 1.0f);
        shift(*look_.dust, Engine::Material::ColorProperty, 0.45f, 0.4f, 1.0f, 0.8f);
    }

private:
    Look look_;
    float hue_ = 0.5f;
};

// Hops the hero from tile to tile and keeps the camera and the effects with it.
class DemoRunner : public Engine::Component {
public:
    Engine::Transform* hero = nullptr;
    Engine::Transform* follower = nullptr;  // camera rig and effects, follow on z

protected:
    void Update() override {
        t_ += static_cast<float>(GetContext().GetTime().DeltaTime());
        float hops = t_ / HopSeconds;
        int i = static_cast<int>(std::floor(hops));
        float f = hops - static_cast<float>(i);
        float x = LaneX(i) + (LaneX(i + 1) - LaneX(i)) * f;
        float z = (static_cast<float>(i) + f) * TileStep;
        float y = 0.35f + HopHeight * 4 * f * (1 - f);
        if (hero != nullptr) hero->SetPosition({x, y, z});
        if (follower != nullptr) follower->SetPosition({x * 0.35f, 0, z});
    }

private:
    float t_ = 0;
};

// Spins an object about its local axes.
class DemoSpin : public Engine::Component {
public:
    explicit DemoSpin(Vector3 degreesPerSecond) : speed_(degreesPerSecond) {}

protected:
    void Update() override {
        angle_ += speed_ * static_cast<float>(GetContext().GetTime().DeltaTime());
        transform().SetLocalEulerAngles(angle_);
    }

private:
    Vector3 speed_;
    Vector3 angle_{};
};

Look MakeLook() {
    using Engine::BlendMode;
    using Engine::Material;
    Look l;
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
    l.sky = std::make_shared<Material>("Sky");
    l.dust = Material::Create("Dust", {1.0f, 0.8f, 1.0f, 0.8f}, BlendMode::Additive);
    l.streak = Material::Create("Streak", {0.8f, 0.9f, 1.0f, 0.7f}, BlendMode::Additive);
    return l;
}

void BuildScene(Engine::Context& ctx) {
    Look look = MakeLook();
    auto tileMesh = Engine::Mesh::Tile(1.5f, 0.18f, 1.5f, {0.25f, 0.35f, 0.55f, 1});
    auto railMesh = Engine::Mesh::Box({0.07f, 0.02f, TileStep * 0.3f});
    auto heroMesh = Engine::Mesh::Sphere(0.35f, 10, 14);
    auto orbMesh = Engine::Mesh::Sphere(0.17f, 5, 8);
    auto hoopMesh = Engine::Mesh::Torus(1.1f, 0.07f, 24, 5);
    auto prismMesh = Engine::Mesh::Prism(2.2f, 0.6f, 3);
    auto donutMesh = Engine::Mesh::Torus(2.0f, 0.55f, 18, 8);

    auto& root = ctx.CreateGameObject("DemoLane");
    root.AddComponent<DemoHueDrift>(look);

    // The lane: tiles along z, rails along both edges.
    auto& lane = ctx.CreateGameObject("Lane", &root.transform());
    for (int i = 0; i < TileCount; ++i) {
        float z = static_cast<float>(i) * TileStep;
        auto& tile = ctx.CreateGameObject("Tile", &lane.transform());
        tile.transform().SetPosition({LaneX(i), 0, z});
        tile.AddComponent<Engine::MeshRenderer>(tileMesh, look.tile);
        for (float side : {-3.4f, 3.4f})
            for (float dash : {0.25f, 0.75f}) {
                auto& rail = ctx.CreateGameObject("Rail", &lane.transform());
                rail.transform().SetPosition({side, -0.3f, z + TileStep * dash});
                rail.AddComponent<Engine::MeshRenderer>(railMesh, look.rail);
            }
        if (i % 3 == 1) {
            auto& orb = ctx.CreateGameObject("Orb", &lane.transform());
            orb.transform().SetPosition({(LaneX(i) + LaneX(i + 1)) * 0.5f, 1.3f, z + TileStep * 0.5f});
            orb.AddComponent<Engine::MeshRenderer>(orbMesh, look.orb);
            orb.AddComponent<Engine::GlowRenderer>(look.orbGlow, 0.9f);
        }
        if (i % 12 == 6) {
            auto& hoop = ctx.CreateGameObject("Hoop", &lane.transform());
            hoop.transform().SetPosition({LaneX(i), 1.2f, z + TileStep * 0.5f});
            hoop.AddComponent<Engine::MeshRenderer>(hoopMesh, look.hoop);
        }
        // Background shapes far to the sides.
        if (i % 4 == 0) {
            bool left = (i / 4) % 2 == 0;
            auto& shape = ctx.CreateGameObject("Shape", &lane.transform());
            shape.transform().SetPosition({left ? -11.0f : 11.0f, 3.5f + static_cast<float>(i % 7), z + 6});
            bool donut = (i / 8) % 2 == 0;
            shape.AddComponent<Engine::MeshRenderer>(donut ? donutMesh : prismMesh, look.shape);
            shape.AddComponent<DemoSpin>(Vector3{donut ? 35.0f : 0.0f, 20.0f, donut ? 0.0f : 40.0f});
        }
    }

    auto& hero = ctx.CreateGameObject("Hero", &root.transform());
    hero.SetTag("Hero");
    hero.AddComponent<Engine::MeshRenderer>(heroMesh, look.hero);
    hero.AddComponent<Engine::GlowRenderer>(look.heroGlow, 1.6f);

    // Everything that travels with the hero: camera, particles.
    auto& rig = ctx.CreateGameObject("Rig", &root.transform());
    auto& cam = ctx.CreateGameObject("Main Camera", &rig.transform());
    cam.SetTag(Engine::Camera::MainCameraTag);
    cam.transform().SetLocalPosition({0, 3.6f, -6.5f});
    cam.transform().SetLocalEulerAngles({17, 0, 0});
    auto& camera = cam.AddComponent<Engine::Camera>();
    camera.FieldOfView = 62;
    camera.SkyMaterial = look.sky;
    camera.FadeStart = 35;
    camera.FadeEnd = 95;

    auto& dust = ctx.CreateGameObject("PerfectParticles", &rig.transform());
    dust.transform().SetLocalPosition({0, 1.5f, 25});
    auto& dustPs = dust.AddComponent<Engine::ParticleSystem>();
    dustPs.ShapeBox = {16, 6, 50};
    dustPs.Direction = {0, 1, 0};
    dustPs.DirectionSpread = 0.3f;
    dustPs.StartSpeed = 0.6f;
    dustPs.StartLifetime = 3;
    dustPs.StartSize = 0.22f;
    dustPs.StartSizeRandom = 0.1f;
    dustPs.RateOverTime = 60;
    dustPs.MaxParticles = 300;
    dust.AddComponent<Engine::ParticleSystemRenderer>().material = look.dust;

    auto& streaks = ctx.CreateGameObject("Streaks", &rig.transform());
    streaks.transform().SetLocalPosition({0, 2.5f, 40});
    auto& streakPs = streaks.AddComponent<Engine::ParticleSystem>();
    streakPs.ShapeBox = {18, 8, 4};
    streakPs.Direction = {0, 0, -1};
    streakPs.StartSpeed = 30;
    streakPs.StartLifetime = 1.4f;
    streakPs.StartSize = 0.05f;
    streakPs.RateOverTime = 60;
    streakPs.MaxParticles = 200;
    auto& streakRenderer = streaks.AddComponent<Engine::ParticleSystemRenderer>();
    streakRenderer.RenderMode = Engine::ParticleRenderMode::Stretch;
    streakRenderer.LengthScale = 40;
    streakRenderer.material = look.streak;

    auto& runner = root.AddComponent<DemoRunner>();
    runner.hero = &hero.transform();
    runner.follower = &rig.transform();
}

}  // namespace

void RegisterDemoLaneScene(Engine::Context& context) {
    context.Scenes().Register(DemoLaneSceneName, [](Engine::Context& ctx) { BuildScene(ctx); });
}

}  // namespace Lumenrun
