#include "app/LaneLook.hpp"

#include "platform/engine/Context.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace Lumenrun {

using Engine::BlendMode;
using Engine::Material;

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
    l.sky = std::make_shared<Material>("Sky");
    l.sky->SetColor("_TopColor", {0.12f, 0.02f, 0.16f, 1});
    l.sky->SetColor("_HorizonColor", {0.9f, 0.27f, 0.55f, 1});
    l.sky->SetColor("_GroundColor", {0.04f, 0.0f, 0.06f, 1});
    l.dust = Material::Create("Dust", {1.0f, 0.8f, 1.0f, 0.8f}, BlendMode::Additive);
    l.streak = Material::Create("Streak", {0.8f, 0.9f, 1.0f, 0.7f}, BlendMode::Additive);

    l.tileMesh = Engine::Mesh::Tile(1.5f, 0.18f, 1.5f, {0.25f, 0.35f, 0.55f, 1});
    l.railMesh = Engine::Mesh::Box({0.07f, 0.02f, 0.9f});
    l.heroMesh = Engine::Mesh::Sphere(0.35f, 10, 14);
    l.orbMesh = Engine::Mesh::Sphere(0.17f, 5, 8);
    l.hoopMesh = Engine::Mesh::Torus(1.1f, 0.07f, 24, 5);
    l.prismMesh = Engine::Mesh::Prism(2.2f, 0.6f, 3);
    l.donutMesh = Engine::Mesh::Torus(2.0f, 0.55f, 18, 8);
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

void LaneLook::DressCamera(Engine::Camera& camera) const {
    camera.FieldOfView = 62;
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
