/*
 * Builds a self-running preview of a run: a fixed lane of objects, a hero moved by elapsed time
 * alone, and an interface that follows it. BuildScene creates all of it and hands the runner plain
 * pointers to the hero, the rig and two widgets; from then on three kinds of component do the work
 * in their Update. The runner derives every position from one clock, so hero, camera rig, score
 * and progress cannot drift apart. The hue component recolours materials that the lane's objects
 * share, so no object has to be visited.
 */
#include "app/DemoLane.hpp"
#include "app/LaneLook.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ColorConversion.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

namespace {

using Engine::Color;
using Engine::Vector3;

// Shared by the builder and the runner, so hops land on tiles: one step per HopSeconds is 3 /
// 0.42, about 7.1 lane units a second.
constexpr float TileStep = 3.0f;  // lane units between tiles
constexpr int TileCount = 60;
constexpr float HopSeconds = 0.42f;  // one hop per tile
constexpr float HopHeight = 1.1f;

// Depends on the index alone, so the builder and the runner get the same x for a tile without
// storing it. Both factors stay within 1, which keeps x within 1.9 of the centre and inside the
// rails at 3.4. Tile 0 lies at 0, tile 1 at about 0.98.
float LaneX(int index) {
    // A winding pattern within the lane's half-width.
    return 1.9f * std::sin(static_cast<float>(index) * 0.55f) * std::cos(static_cast<float>(index) * 0.17f);
}

using Look = LaneLook;

// Drifts the hue of the shared materials, like the play scene's colour controller.
class DemoHueDrift : public Engine::Component {
public:
    // Keeps its own copy of the look, since the builder's is a local that ends with BuildScene.
    explicit DemoHueDrift(Look look) : look_(std::move(look)) {}

protected:
    void Update() override {
        // A fiftieth of the colour wheel per second, so a full round takes 50 seconds whatever the
        // frame rate. Starting from 0.5, the first wrap comes after 25 seconds.
        hue_ += static_cast<float>(GetContext().GetTime().DeltaTime()) * 0.02f;
        if (hue_ > 1) hue_ -= 1;
        // Sets one colour at a fixed hue distance from the shared hue, so the colours turn
        // together and keep their contrast. Alpha is written after the conversion; the rails and
        // the dust pass their own to stay slightly transparent.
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
    // The pointers are not owned. BuildScene sets the first two and BuildHud the others; Update
    // skips whichever is null.
    Engine::Transform* hero = nullptr;
    Engine::Transform* follower = nullptr;  // camera rig and effects, follow on z
    Engine::UI::Text* score = nullptr;
    Engine::UI::Image* progress = nullptr;

protected:
    void Update() override {
        // Everything below follows from this one sum. After 1 second: 2.38 hops, so i is 2 and f
        // is 0.38; z is 7.14, y about 1.39 and the score 20.
        t_ += static_cast<float>(GetContext().GetTime().DeltaTime());
        float hops = t_ / HopSeconds;
        int i = static_cast<int>(std::floor(hops));
        float f = hops - static_cast<float>(i);
        // Straight line between the two tiles' x, reaching the next tile exactly as f wraps to 0.
        float x = LaneX(i) + (LaneX(i + 1) - LaneX(i)) * f;
        float z = (static_cast<float>(i) + f) * TileStep;
        // The product 4f(1 - f) is 0 at both ends of a hop and 1 in the middle, so the hero rests
        // at 0.35 on a tile and peaks at 1.45.
        float y = 0.35f + HopHeight * 4 * f * (1 - f);
        if (hero != nullptr) hero->SetPosition({x, y, z});
        // Takes only about a third of the sideways movement and none of the height, so the camera
        // sways gently and does not bob with each hop.
        if (follower != nullptr) follower->SetPosition({x * 0.35f, 0, z});
        if (score != nullptr) score->SetText(std::to_string(i * 10));
        // The cast makes this a float division; with integers it would be 0 throughout. The bar
        // starts again after 60 hops, about 25 seconds.
        if (progress != nullptr) progress->SetFillAmount(static_cast<float>(i % TileCount) / TileCount);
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
        // The angle is summed here and written whole, starting from zero, so it replaces any local
        // rotation the object had before.
        angle_ += speed_ * static_cast<float>(GetContext().GetTime().DeltaTime());
        transform().SetLocalEulerAngles(angle_);
    }

private:
    Vector3 speed_;
    Vector3 angle_{};
};

// Uses one point for both anchors and the pivot, so the position is the offset between matching
// corners of parent and widget. The pause button, with {1, 1} and {-24, -24}, sits 24 units in
// from the top right corner.
Engine::UI::RectTransform& Widget(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                                  Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size) {
    auto& o = ctx.CreateGameObject(name, &parent);
    auto& r = o.AddComponent<Engine::UI::RectTransform>();
    r.SetAnchors(anchor, anchor);
    r.Pivot = anchor;
    r.AnchoredPosition = position;
    r.SizeDelta = size;
    return r;
}

// The run's interface: score, the perfect label, the song's progress and a pause button.
void BuildHud(Engine::Context& ctx, Engine::Transform& parent, DemoRunner& runner) {
    using namespace Engine::UI;
    auto& canvasObject = ctx.CreateGameObject("Canvas", &parent);
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvasObject.AddComponent<RectTransform>();
    Engine::Transform& c = canvasObject.transform();

    auto& track = Widget(ctx, "ProgressBack", c, {0.5f, 1}, {0, -24}, {520, 10});
    track.gameObject().AddComponent<Image>().color = {1, 1, 1, 0.18f};
    // Anchored at the track's left middle with the track's size, so it covers the track exactly
    // when full.
    auto& bar = Widget(ctx, "Progress", track.transform(), {0, 0.5f}, {0, 0}, {520, 10});
    auto& fill = bar.gameObject().AddComponent<Image>();
    fill.color = {1, 0.85f, 0.4f, 1};
    // Needed for the fill amount that the runner sets each frame to show as a partly drawn bar.
    fill.Type = ImageType::Filled;
    runner.progress = &fill;

    auto& score = Widget(ctx, "Score", c, {0.5f, 1}, {0, -44}, {400, 90});
    auto& scoreText = score.gameObject().AddComponent<Text>("0", 72);
    scoreText.Bold = true;
    runner.score = &scoreText;
    // Like the hint below, not handed to the runner, so its text stays as built.
    auto& perfect = Widget(ctx, "Perfect", c, {0.5f, 1}, {0, -132}, {400, 40});
    auto& perfectText = perfect.gameObject().AddComponent<Text>("PERFECT  x3", 30);
    perfectText.color = {1, 0.8f, 0.35f, 1};

    auto& pause = Widget(ctx, "Pause", c, {1, 1}, {-24, -24}, {56, 56});
    auto& pauseImage = pause.gameObject().AddComponent<Image>();
    pauseImage.sprite = Sprite::Circle(96);
    pauseImage.color = {1, 1, 1, 0.22f};
    for (float dx : {-8.0f, 8.0f}) {
        auto& barPart = Widget(ctx, "PauseBar", pause.transform(), {0.5f, 0.5f}, {dx, 0}, {7, 22});
        barPart.gameObject().AddComponent<Image>().color = {1, 1, 1, 0.9f};
    }

    auto& hint = Widget(ctx, "Hint", c, {0.5f, 0}, {0, 36}, {700, 40});
    auto& hintText = hint.gameObject().AddComponent<Text>("drag left and right to steer", 26);
    hintText.color = {1, 1, 1, 0.55f};
}

void BuildScene(Engine::Context& ctx) {
    Look look = LaneLook::Make();

    auto& root = ctx.CreateGameObject("DemoLane");
    root.AddComponent<DemoHueDrift>(look);

    // The lane: tiles along z, rails along both edges.
    auto& lane = ctx.CreateGameObject("Lane", &root.transform());
    for (int i = 0; i < TileCount; ++i) {
        float z = static_cast<float>(i) * TileStep;
        auto& tile = ctx.CreateGameObject("Tile", &lane.transform());
        tile.transform().SetPosition({LaneX(i), 0, z});
        look.DressTile(tile);
        // Two dashes per side and tile, at 0.75 and 2.25 into the step. The next tile's first dash
        // is at 3.75, so the spacing stays an even 1.5 across tiles.
        for (float side : {-3.4f, 3.4f})
            for (float dash : {0.25f, 0.75f}) {
                auto& rail = ctx.CreateGameObject("Rail", &lane.transform());
                rail.transform().SetPosition({side, -0.3f, z + TileStep * dash});
                rail.AddComponent<Engine::MeshRenderer>(look.railMesh, look.rail);
            }
        // Tiles 1, 4, 7 and so on. The orb hangs halfway to the next tile at 1.3, close to the
        // 1.45 peak of the hop, so the hero passes through it.
        if (i % 3 == 1) {
            auto& orb = ctx.CreateGameObject("Orb", &lane.transform());
            orb.transform().SetPosition({(LaneX(i) + LaneX(i + 1)) * 0.5f, 1.3f, z + TileStep * 0.5f});
            look.DressOrb(orb);
        }
        // Tiles 6, 18, 30, 42 and 54. These are multiples of 3, so a hoop never shares a gap with
        // an orb.
        if (i % 12 == 6) {
            auto& hoop = ctx.CreateGameObject("Hoop", &lane.transform());
            hoop.transform().SetPosition({LaneX(i), 1.2f, z + TileStep * 0.5f});
            look.DressHoop(hoop);
        }
        // Background shapes far to the sides.
        if (i % 4 == 0) {
            // The side flips with every shape and the mesh with every second one: donut left (0),
            // donut right (4), prism left (8), prism right (12). Both meshes thus appear on both
            // sides.
            bool left = (i / 4) % 2 == 0;
            auto& shape = ctx.CreateGameObject("Shape", &lane.transform());
            shape.transform().SetPosition({left ? -11.0f : 11.0f, 3.5f + static_cast<float>(i % 7), z + 6});
            bool donut = (i / 8) % 2 == 0;
            shape.AddComponent<Engine::MeshRenderer>(donut ? look.donutMesh : look.prismMesh, look.shape);
            shape.AddComponent<DemoSpin>(Vector3{donut ? 35.0f : 0.0f, 20.0f, donut ? 0.0f : 40.0f});
        }
    }

    auto& hero = ctx.CreateGameObject("Hero", &root.transform());
    hero.SetTag("Hero");
    look.DressHero(hero);

    // Everything that travels with the hero: camera, particles.
    auto& rig = ctx.CreateGameObject("Rig", &root.transform());
    auto& cam = ctx.CreateGameObject("Main Camera", &rig.transform());
    cam.SetTag(Engine::Camera::MainCameraTag);
    // Local to the rig, which stays at height 0: 6.5 behind the hero and 3.6 above the lane,
    // tilted down to see the tiles ahead.
    cam.transform().SetLocalPosition({0, 3.6f, -6.5f});
    cam.transform().SetLocalEulerAngles({17, 0, 0});
    auto& camera = cam.AddComponent<Engine::Camera>();
    look.DressCamera(camera);

    look.AddDust(ctx, rig.transform());
    look.AddStreaks(ctx, rig.transform(), 40);

    // Created after the hero and the rig because it needs their transforms, and before the
    // interface, which fills in its remaining pointers.
    auto& runner = root.AddComponent<DemoRunner>();
    runner.hero = &hero.transform();
    runner.follower = &rig.transform();
    BuildHud(ctx, root.transform(), runner);
}

}  // namespace

void BuildDemoLane(Engine::Context& context) {
    BuildScene(context);
}

void RegisterDemoLaneScene(Engine::Context& context) {
    context.Scenes().Register(DemoLaneSceneName, [](Engine::Context& ctx) { BuildScene(ctx); });
}

}  // namespace Lumenrun
