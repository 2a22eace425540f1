// A play-scene frame drawn offscreen with SDL's software renderer at 1280 x 720: 60 visible
// tiles, 20 orbs, 500 particles and 30 interface widgets.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Context.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/FrameRenderer.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Headless.hpp"

namespace {

using namespace Engine;

void BuildFrame(Context& ctx) {
    ctx.GetScreen().SetSize(1280, 720);
    auto& cam = ctx.CreateGameObject("Camera");
    cam.SetTag(Camera::MainCameraTag);
    cam.transform().SetPosition({0, 3.6f, -6.5f});
    cam.transform().SetLocalEulerAngles({17, 0, 0});
    auto& camera = cam.AddComponent<Camera>();
    // The tiles run to z = 147.5, some 154 units from the camera, so the far part of the track
    // lies inside the fade range.
    camera.FadeStart = 60;
    camera.FadeEnd = 200;

    auto tileMat = Material::Create("Tile", {0.5f, 0.9f, 1, 1});
    tileMat->SetColor(Material::EmissionProperty, {0.05f, 0.2f, 0.3f, 1});
    auto orbMat = Material::Create("Orb", {1, 0.85f, 0.3f, 1});
    auto glowMat = Material::Create("Glow", {1, 0.7f, 0.2f, 0.8f}, BlendMode::Additive);
    // The meshes and materials made here are shared by all tiles and orbs; each object adds only
    // its own transform and renderers.
    auto tile = Mesh::Tile(1.5f, 0.18f, 1.5f, {0.25f, 0.35f, 0.55f, 1});
    auto orb = Mesh::Sphere(0.17f, 5, 8);
    for (int i = 0; i < 60; ++i) {
        auto& t = ctx.CreateGameObject("Tile");
        // Tiles 1.5 long every 2.5 units leave gaps of 1 along z, while the sine sways the track
        // up to 1.8 to either side.
        t.transform().SetPosition(
            {1.8f * std::sin(static_cast<float>(i) * 0.55f), 0, static_cast<float>(i) * 2.5f});
        t.AddComponent<MeshRenderer>(tile, tileMat);
    }
    for (int i = 0; i < 20; ++i) {
        auto& o = ctx.CreateGameObject("Orb");
        // An orb for every third tile (3 x 2.5 = 7.5); the last is at z = 143.7, still over the
        // track.
        o.transform().SetPosition(
            {1.8f * std::sin(static_cast<float>(i) * 1.7f), 1.3f, 1.2f + static_cast<float>(i) * 7.5f});
        o.AddComponent<MeshRenderer>(orb, orbMat);
        // A second renderer on the same orb, so each orb costs a solid mesh and an additive glow.
        o.AddComponent<GlowRenderer>(glowMat, 0.8f);
    }
    auto& fx = ctx.CreateGameObject("Particles");
    fx.transform().SetPosition({0, 1.5f, 30});
    auto& ps = fx.AddComponent<ParticleSystem>();
    // Nothing starts by itself: the limits are set first, then Emit asks for all 500 particles at
    // once. The 100 s lifetime far outlasts the single 1/60 s step taken before drawing.
    ps.PlayOnAwake = false;
    ps.ShapeBox = {16, 6, 60};
    ps.StartSize = 0.2f;
    ps.StartLifetime = 100;
    ps.MaxParticles = 500;
    ps.FadeIn = 0;
    ps.Play();
    ps.Emit(500);
    fx.AddComponent<ParticleSystemRenderer>().material =
        Material::Create("Dust", {1, 0.8f, 1, 0.8f}, BlendMode::Additive);

    auto& canvasObject = ctx.CreateGameObject("Canvas");
    // The same size as the screen, so interface units and pixels agree.
    canvasObject.AddComponent<UI::Canvas>().ReferenceResolution = {1280, 720};
    canvasObject.AddComponent<UI::RectTransform>();
    for (int i = 0; i < 30; ++i) {
        auto& w = ctx.CreateGameObject("Widget", &canvasObject.transform());
        auto& r = w.AddComponent<UI::RectTransform>();
        // Anchors and pivot at the top left with y pointing up, so lower rows have more negative
        // y. Widget 23 is column 3, row 2, at (380, -140); the last column ends at x = 1210,
        // inside the screen.
        r.SetAnchors({0, 1}, {0, 1});
        r.Pivot = {0, 1};
        const int column = i % 10, row = i / 10;
        r.AnchoredPosition = {20.0f + static_cast<float>(column) * 120.0f,
                              -20.0f - static_cast<float>(row) * 60.0f};
        r.SizeDelta = {110, 50};
        // Ten widgets of each sort: text for remainder 0, a plain image for 1 and an image filled
        // to 60% for 2.
        if (i % 3 == 0) {
            auto& text = w.AddComponent<UI::Text>(std::to_string(i * 37), 32);
            text.color = {1, 1, 1, 1};
        } else {
            auto& img = w.AddComponent<UI::Image>();
            img.color = {0.1f, 0.1f, 0.2f, 0.6f};
            if (i % 3 == 2) {
                img.Type = UI::ImageType::Filled;
                img.SetFillAmount(0.6f);
            }
        }
    }
}

void BM_RenderFrame(benchmark::State& state) {
    TestSupport::HeadlessEngine engine(1.0 / 60);
    Context& ctx = *engine;
    BuildFrame(ctx);
    // The only step: the loop never advances the scene, so every iteration draws the same state
    // and only drawing is timed.
    ctx.Step();
    OffscreenTarget target(1280, 720);
    FrameRenderer frame;
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = frame.Render(ctx, target.Renderer(), 1280, 720);
        // SDL batches render commands; without the flush, part of the drawing could fall outside
        // the iteration that queued it.
        SDL_RenderFlush(target.Renderer());
        benchmark::ClobberMemory();
    }
    state.counters["scene_triangles"] = static_cast<double>(triangles);
    // Done while the target, whose SDL renderer drew the frames, still exists.
    frame.ReleaseTextures();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
