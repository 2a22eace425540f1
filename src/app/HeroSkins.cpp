/*
 * Keeps each hero skin as a row of data and turns a row into objects on demand. ForPrefab finds
 * the row by name and wraps it in a template whose function calls Build on the root it is given.
 * Build then adds body, glow, optional ornament, optional trail and two dormant spark bursts. A
 * new skin built from the existing shapes needs only another row and the array's count.
 */
#include "app/HeroSkins.hpp"

#include <array>

#include "platform/engine/Context.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Lumenrun::HeroSkins {
namespace {

using Engine::Color;

enum class Shape { Ball, FacetedBall, Prism, RingedBall, StarredBall };

struct Look {
    // Lookup key, compared exactly, and also the prefix of the skin's material names.
    std::string_view prefab;
    Shape shape;
    // The glow colour also tints the impact sparks; the accent tints the ring or star, the trail
    // and the pick-up sparks.
    Color body, emission, glow, accent;
    float glowSize;
    // A trail left behind while flying; 0 for none.
    float trailRate;
    // Has an effect only when trailRate is above 0, since it is read inside the trail's branch.
    bool streakTrail;
};

// Rows are filled by position, so their values must follow the field order of Look; the four
// neighbouring colours could be swapped without an error.
constexpr std::array<Look, 7> kLooks{{
    {"HeroClassic",
     Shape::Ball,
     {1.0f, 0.97f, 0.9f, 1},
     {0.25f, 0.22f, 0.18f, 1},
     {1.0f, 0.8f, 0.55f, 0.9f},
     {1.0f, 0.9f, 0.6f, 1},
     1.6f,
     0,
     false},
    {"HeroEmber",
     Shape::Ball,
     {1.0f, 0.45f, 0.15f, 1},
     {0.6f, 0.15f, 0.0f, 1},
     {1.0f, 0.35f, 0.1f, 0.9f},
     {1.0f, 0.6f, 0.2f, 1},
     1.8f,
     40,
     false},
    {"HeroFrost",
     Shape::StarredBall,
     {0.75f, 0.92f, 1.0f, 1},
     {0.1f, 0.3f, 0.5f, 1},
     {0.5f, 0.8f, 1.0f, 0.8f},
     {0.85f, 0.95f, 1.0f, 1},
     1.5f,
     20,
     false},
    {"HeroPlanet",
     Shape::RingedBall,
     {0.6f, 0.4f, 1.0f, 1},
     {0.2f, 0.1f, 0.4f, 1},
     {0.7f, 0.5f, 1.0f, 0.8f},
     {1.0f, 0.8f, 0.4f, 1},
     1.7f,
     0,
     false},
    {"HeroPrism",
     Shape::Prism,
     {0.3f, 1.0f, 0.85f, 1},
     {0.0f, 0.35f, 0.3f, 1},
     {0.3f, 1.0f, 0.8f, 0.8f},
     {0.6f, 1.0f, 0.9f, 1},
     1.5f,
     0,
     false},
    {"HeroDisco",
     Shape::FacetedBall,
     {1.0f, 0.35f, 0.8f, 1},
     {0.4f, 0.05f, 0.3f, 1},
     {1.0f, 0.3f, 0.9f, 0.9f},
     {0.5f, 1.0f, 1.0f, 1},
     1.9f,
     30,
     false},
    {"HeroComet",
     Shape::Ball,
     {1.0f, 1.0f, 0.7f, 1},
     {0.5f, 0.5f, 0.2f, 1},
     {1.0f, 0.95f, 0.5f, 1.0f},
     {1.0f, 1.0f, 0.8f, 1},
     2.2f,
     70,
     true},
}};

std::shared_ptr<Engine::Mesh> BodyMesh(Shape shape) {
    // The ringed and starred skins share the smooth ball, as Build adds their ornament separately.
    // Listing every shape without a default lets compilers warn when a new one is not handled.
    switch (shape) {
        case Shape::FacetedBall:
            return Engine::Mesh::Sphere(0.36f, 4, 6);
        case Shape::Prism:
            return Engine::Mesh::Prism(0.38f, 0.5f, 6);
        case Shape::Ball:
        case Shape::RingedBall:
        case Shape::StarredBall:
            break;
    }
    return Engine::Mesh::Sphere(0.35f, 10, 14);
}

Engine::GameObject& Child(Engine::GameObject& parent, const char* name) {
    return parent.GetContext().CreateGameObject(name, &parent.transform());
}

// A burst of glowing sparks in the skin's accent colour, emitted when the child is activated.
void Burst(Engine::GameObject& fx, Color color, int32_t count, float speed) {
    auto& ps = fx.AddComponent<Engine::ParticleSystem>();
    ps.Looping = false;
    ps.Duration = 0.1f;
    // Chosen so that the short run emits the wanted number: 24 sparks over 0.1 s make a rate of
    // 240 a second. MaxParticles caps the burst at the same number.
    ps.RateOverTime = static_cast<float>(count) / ps.Duration;
    ps.MaxParticles = count;
    ps.StartLifetime = 0.5f;
    ps.StartSpeed = speed;
    ps.StartSpeedRandom = speed * 0.4f;
    ps.StartSize = 0.12f;
    ps.StartSizeRandom = 0.05f;
    ps.StartColor = color;
    ps.Direction = {0, 1, 0};
    ps.DirectionSpread = 1.0f;
    ps.ShapeBox = {0.4f, 0.1f, 0.4f};
    fx.AddComponent<Engine::ParticleSystemRenderer>().material =
        Engine::Material::Create(fx.Name() + "Sparks", color, Engine::BlendMode::Additive);
    // Left inactive, so building a hero shows no sparks; the effect waits until its object is
    // switched on.
    fx.SetActive(false);
}

// Materials are created anew on each call, so recolouring one built hero leaves others of the same
// skin alone.
void Build(const Look& look, Engine::GameObject& root) {
    auto& body = Child(root, BodyName);
    auto material = Engine::Material::Create(std::string(look.prefab) + "Body", look.body);
    material->SetColor(Engine::Material::EmissionProperty, look.emission);
    body.AddComponent<Engine::MeshRenderer>(BodyMesh(look.shape), material);
    root.AddComponent<Engine::GlowRenderer>(
        Engine::Material::Create(std::string(look.prefab) + "Glow", look.glow, Engine::BlendMode::Additive),
        look.glowSize);

    if (look.shape == Shape::RingedBall || look.shape == Shape::StarredBall) {
        auto& extra = Child(root, look.shape == Shape::RingedBall ? "Ring" : "Star");
        auto accent = Engine::Material::Create(std::string(look.prefab) + "Accent", look.accent,
                                               Engine::BlendMode::Additive);
        accent->SetDoubleSided(true);
        if (look.shape == Shape::RingedBall) {
            // Tilted so the ring does not lie flat, and at 0.6 wide enough to clear the ball's
            // radius of 0.35.
            extra.transform().SetLocalEulerAngles({70, 0, 20});
            extra.AddComponent<Engine::MeshRenderer>(Engine::Mesh::Torus(0.6f, 0.05f, 24, 6), accent);
        } else {
            // Just outside the ball's 0.35 radius on the negative z side, so the body does not
            // swallow it; a camera behind a hero that moves along positive z sees it.
            extra.transform().SetLocalPosition({0, 0, -0.36f});
            extra.AddComponent<Engine::MeshRenderer>(Engine::Mesh::Star(0.55f, 0.2f, 6), accent);
        }
    }

    if (look.trailRate > 0) {
        auto& trail = Child(root, "Trail");
        auto& ps = trail.AddComponent<Engine::ParticleSystem>();
        // With a lifetime of 0.6 s, the rate of 70 keeps about 42 particles alive, the rate of 20
        // about 12.
        ps.RateOverTime = look.trailRate;
        ps.StartLifetime = 0.6f;
        ps.StartSpeed = 0.4f;
        ps.StartSize = 0.14f;
        ps.StartColor = look.accent;
        ps.Direction = {0, 0, -1};
        ps.DirectionSpread = 0.3f;
        ps.ShapeBox = {0.3f, 0.3f, 0.3f};
        auto& renderer = trail.AddComponent<Engine::ParticleSystemRenderer>();
        renderer.material = Engine::Material::Create(std::string(look.prefab) + "Trail", look.accent,
                                                     Engine::BlendMode::Additive);
        if (look.streakTrail) renderer.RenderMode = Engine::ParticleRenderMode::Stretch;
    }

    // Added for every skin, so code that looks up these two children by name finds them whatever
    // the shape.
    Burst(Child(root, ImpactFxName), look.glow, 24, 3.0f);
    Burst(Child(root, PickUpFxName), look.accent, 16, 2.0f);
}

}  // namespace

std::shared_ptr<const Engine::Template> ForPrefab(std::string_view prefab) {
    for (const Look& look : kLooks) {
        if (look.prefab == prefab) {
            // Capturing the row by reference is sound because it refers to an element of the
            // constant table, which lasts as long as the program, so the template may outlive this
            // call.
            return std::make_shared<const Engine::Template>(
                std::string(look.prefab), [&look](Engine::GameObject& root) { Build(look, root); });
        }
    }
    // An unknown name gives null, which callers have to check before using the template.
    return nullptr;
}

// Names come in table order. The views point at string literals, so they stay valid after the
// vector is gone.
std::vector<std::string_view> PrefabNames() {
    std::vector<std::string_view> names;
    for (const Look& look : kLooks) names.push_back(look.prefab);
    return names;
}

}  // namespace Lumenrun::HeroSkins
