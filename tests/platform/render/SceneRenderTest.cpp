/*
 * Checks rendering from the projection maths up to finished pixels. Small helpers fill a headless
 * engine with a tagged camera, a black sky and unlit boxes. A test then looks at one of two
 * stages: the DrawList that SceneRenderer::BuildDrawList fills with projected triangles or
 * sprites, or the pixels of an OffscreenTarget after Render and a flush. Particle tests move time
 * with engine.Step, whose frame length is the number given to HeadlessEngine, and count what is
 * alive. Expected positions follow from the focal length, expected counts from rate times elapsed
 * time.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/RenderQuality.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

// With a field of view of 60 degrees the focal length is 90 / tan(30 degrees), about 155.9 pixels.
// A point x units aside at depth z lands x * 155.9 / z pixels from the centre, which explains the
// pixel offsets probed below.
constexpr int W = 320, H = 180;

// Render takes no camera argument, so the scene must hold one it can find; the tag marks it. The
// fade starts far beyond everything the tests place, so colours stay exact unless a test sets its
// own range through the returned reference.
Camera& AddCamera(Context& ctx, Vector3 position, Vector3 euler = {}, float fov = 60) {
    auto& o = ctx.CreateGameObject("Camera");
    o.SetTag(Camera::MainCameraTag);
    o.transform().SetPosition(position);
    o.transform().SetLocalEulerAngles(euler);
    auto& cam = o.AddComponent<Camera>();
    cam.FieldOfView = fov;
    cam.FadeStart = 500;
    cam.FadeEnd = 900;
    cam.SkyTop = cam.SkyHorizon = cam.Ground = {0, 0, 0, 1};
    return cam;
}

// The position is the centre and the size the full edge length: a box of depth 1 at z 5 has its
// front face at 4.5, the depth that decides its extent on screen.
GameObject& AddBox(Context& ctx, Vector3 position, Vector3 size, std::shared_ptr<Material> material) {
    auto& o = ctx.CreateGameObject("Box");
    o.transform().SetPosition(position);
    o.AddComponent<MeshRenderer>(Mesh::Box(size), std::move(material));
    return o;
}

// Without lighting the shade depends on neither face direction nor light, so a pixel can be
// compared with an exact colour: 1 becomes 255, 0.5 becomes 128.
std::shared_ptr<Material> Unlit(Color c) {
    auto m = Material::Create("Unlit", c);
    m->SetLit(false);
    return m;
}

// A point's offset from the camera is divided by its depth, scaled by the focal length and added
// to the screen centre. With the camera at height 1, (0, 5, 4) is 4 up at depth 4, so 360 pixels
// above the centre row 360, which is row 0.
TEST(Projection, CentreEdgesAndPointsBehind) {
    ViewProjection p = ViewProjection::Make({0, 1, 0}, Quaternion::Identity(), 90, 1280, 720, 0.3f, 1000);
    EXPECT_FLOAT_EQ(p.focal, 360);  // half height / tan(45 degrees)
    Vector2 centre = *p.WorldToScreen({0, 1, 10});
    EXPECT_FLOAT_EQ(centre.x, 640);
    EXPECT_FLOAT_EQ(centre.y, 360);
    Vector2 right = *p.WorldToScreen({2, 1, 4});  // x/z = 0.5 -> half of the focal length right
    EXPECT_FLOAT_EQ(right.x, 640 + 180);
    Vector2 up = *p.WorldToScreen({0, 5, 4});  // up is toward the top of the screen
    EXPECT_FLOAT_EQ(up.y, 0);
    // Dividing by a negative depth would mirror the point onto the screen, so the result is empty
    // instead and a caller has to test it before use.
    EXPECT_FALSE(p.WorldToScreen({0, 1, -3}).has_value());
    EXPECT_FALSE(p.WorldToScreen({0, 1, 0.1f}).has_value());  // before the near plane

    // Turned 90 degrees about y, the camera looks along +x.
    ViewProjection turned = ViewProjection::Make({}, Quaternion::Euler({0, 90, 0}), 60, 100, 100, 0.3f, 1000);
    Vector2 ahead = *turned.WorldToScreen({10, 0, 0});
    EXPECT_NEAR(ahead.x, 50, 1e-3);
    EXPECT_NEAR(ahead.y, 50, 1e-3);
    // This point lies 90 degrees to the side of the turned view, so its depth is zero up to
    // rounding. No value and a value outside the 100 pixel wide screen are both accepted; the
    // order of the && keeps an empty result from being dereferenced.
    EXPECT_FALSE(turned.WorldToScreen({0, 0, 10}).has_value() && turned.WorldToScreen({0, 0, 10})->x > 0 &&
                 turned.WorldToScreen({0, 0, 10})->x < 100);
}

// Winding decides which way a triangle faces: the cross product of two edges must point the same
// way as the line from inside the shape to the triangle's middle. Index triples in the wrong order
// turn the dot product negative.
TEST(Mesh, ClosedShapesFaceOutward) {
    struct Shape {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        bool ring;  // torus: outward from the tube's centre line
        float ringRadius;
    };
    const Shape shapes[] = {
        {"box", Mesh::Box({1, 2, 3}), false, 0},
        {"tile", Mesh::Tile(1.5f, 0.2f, 1.5f, {0.5f, 0.5f, 0.5f, 1}), false, 0},
        {"sphere", Mesh::Sphere(1, 6, 8), false, 0},
        {"prism", Mesh::Prism(1, 0.5f, 3), false, 0},
        {"torus", Mesh::Torus(2, 0.5f, 12, 6), true, 2},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Mesh& m = *s.mesh;
        ASSERT_TRUE(m.closed);
        ASSERT_GT(m.TriangleCount(), 0u);
        Vector3 lo = m.vertices[0], hi = m.vertices[0];
        for (Vector3 v : m.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        Vector3 centre = (lo + hi) * 0.5f;
        for (std::size_t k = 0; k < m.triangles.size(); k += 3) {
            Vector3 a = m.vertices[m.triangles[k]], b = m.vertices[m.triangles[k + 1]],
                    c = m.vertices[m.triangles[k + 2]];
            Vector3 n = Vector3::Cross(b - a, c - a);
            // The cross product is as long as twice the triangle's area; near zero it has no
            // usable direction, and the sign of the dot product would be noise.
            if (n.Magnitude() < 1e-6f) continue;  // degenerate pole triangles
            Vector3 mid = (a + b + c) / 3;
            Vector3 from = mid - centre;
            if (s.ring) {
                // The tube runs round the z axis, so dropping z and scaling to the ring radius
                // gives the nearest point on its centre line. On the inner side, mid (1.5, 0, 0)
                // gives (2, 0, 0) and an outward direction of (-0.5, 0, 0), toward the hole.
                // Measured from the shape's centre, that face would seem to point inward.
                Vector3 axisPoint{mid.x, mid.y, 0};
                float len = axisPoint.Magnitude();
                from = mid - axisPoint * (s.ringRadius / len);
            }
            EXPECT_GT(Vector3::Dot(n, from), 0) << "triangle " << k / 3;
        }
    }
}

// The near box's front face at depth 4.5 reaches about 17 pixels to each side of the centre; the
// far one's at 11.5 runs from about 19 left to 35 right. The probe 25 pixels to the right
// therefore meets the far box alone.
TEST(SceneRenderer, NearerSurfacesCoverFartherOnesWhateverTheirOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near box created first" : "far box created first");
        HeadlessEngine engine;
        engine->GetScreen().SetSize(W, H);
        AddCamera(*engine, {0, 0, 0});
        auto nearMat = Unlit({1, 0, 0, 1});
        auto farMat = Unlit({0, 0, 1, 1});
        if (nearFirst) AddBox(*engine, {0, 0, 5}, {1, 1, 1}, nearMat);
        AddBox(*engine, {0.6f, 0, 12}, {4, 4, 1}, farMat);
        if (!nearFirst) AddBox(*engine, {0, 0, 5}, {1, 1, 1}, nearMat);

        DrawList list;
        SceneRenderer::BuildDrawList(*engine, *Camera::Main(*engine), W, H, {}, list);
        ASSERT_FALSE(list.triangles.empty());
        // Farthest first lets later triangles paint over earlier ones; equal depths may stand in
        // either order.
        for (std::size_t i = 1; i < list.triangles.size(); ++i)
            EXPECT_GE(list.triangles[i - 1].depth, list.triangles[i].depth);

        OffscreenTarget target(W, H);
        SceneRenderer renderer;
        renderer.Render(*engine, target.Renderer(), W, H);
        SDL_RenderFlush(target.Renderer());
        EXPECT_EQ(target.PixelAt(W / 2, H / 2), (Color32{255, 0, 0, 255}));       // the near box
        EXPECT_EQ(target.PixelAt(W / 2 + 25, H / 2), (Color32{0, 0, 255, 255}));  // the far one beside it
        EXPECT_EQ(target.PixelAt(5, 5), (Color32{0, 0, 0, 255}));                 // sky
    }
}

// The slab spans z -10 to 50, so its triangles cross the camera's plane. Without a cut at the near
// plane, corners at zero or negative depth would project to infinity or to the wrong side.
TEST(SceneRenderer, ClipsAtTheNearPlaneAndCullsWhatIsBehind) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(W, H);
    AddCamera(*engine, {0, 2, 0}, {20, 0, 0});
    // A long floor slab running from behind the camera far ahead, and a box wholly behind it.
    AddBox(*engine, {0, 0, 20}, {4, 0.2f, 60}, Unlit({0, 1, 0, 1}));
    AddBox(*engine, {0, 2, -10}, {1, 1, 1}, Unlit({1, 0, 0, 1}));
    DrawList list;
    SceneRenderer::BuildDrawList(*engine, *Camera::Main(*engine), W, H, {}, list);
    ASSERT_FALSE(list.triangles.empty());
    for (const DrawTriangle& t : list.triangles) {
        EXPECT_GT(t.depth, 0);
        for (const DrawVertex& v : t.v) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            EXPECT_EQ(v.color, (Color32{0, 255, 0, 255}));  // nothing of the red box
        }
    }
    OffscreenTarget target(W, H);
    SceneRenderer renderer;
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    // Near the bottom row the view looks about 50 degrees down, 20 of pitch plus 30 for half the
    // field of view. It meets the slab's top about 1.6 ahead of the camera, on a triangle that has
    // to survive the clipping.
    EXPECT_EQ(target.PixelAt(W / 2, H - 2), (Color32{0, 255, 0, 255}));  // floor right under the camera
}

// The near boxes' front faces at depth 5.5 lie before the fade's start at 10 and keep their full
// colour. Their middles land 1.5 * 155.9 / 5.5, about 42 pixels, from the centre, so the probes at
// 39 fall inside.
TEST(SceneRenderer, SharedMaterialRecoloursEveryUserAndFadeReachesTheHorizon) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(W, H);
    Camera& cam = AddCamera(*engine, {0, 0, 0});
    cam.SkyHorizon = {0.5f, 0, 0.5f, 1};
    cam.FadeStart = 10;
    cam.FadeEnd = 30;
    auto shared = Unlit({1, 1, 0, 1});
    AddBox(*engine, {-1.5f, 0, 6}, {1, 1, 1}, shared);
    AddBox(*engine, {1.5f, 0, 6}, {1, 1, 1}, shared);
    AddBox(*engine, {0, 0, 29.5f}, {1, 1, 1}, Unlit({1, 1, 1, 1}));  // almost fully faded

    OffscreenTarget target(W, H);
    SceneRenderer renderer;
    auto left = [&] { return target.PixelAt(W / 2 - 39, H / 2); };
    auto right = [&] { return target.PixelAt(W / 2 + 39, H / 2); };
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    EXPECT_EQ(left(), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(right(), (Color32{255, 255, 0, 255}));
    // The far box's front face is at depth 29: 95% of the way into the horizon colour.
    Color32 far = target.PixelAt(W / 2, H / 2);
    // The fade is (29 - 10) / (30 - 10) = 0.95. Red mixes the white box's 255 with the horizon's
    // 128 to about 134; green has only the box's 5%, about 13.
    EXPECT_NEAR(far.r, 0.05 * 255 + 0.95 * 128, 2);
    EXPECT_NEAR(far.g, 0.05 * 255, 2);

    // Only the material changes between the two frames. Both boxes hold the same object and its
    // colour is read when a frame is drawn, so neither renderer has to be told.
    shared->SetColor(Material::ColorProperty, {0, 1, 1, 1});
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    EXPECT_EQ(left(), (Color32{0, 255, 255, 255}));
    EXPECT_EQ(right(), (Color32{0, 255, 255, 255}));
}

// Frames last 0.1 seconds and particles live for 10, so until the last section none dies of age
// and each count is what was emitted.
TEST(ParticleSystem, EmitsAtItsRateWithinItsCapAndStops) {
    HeadlessEngine engine(0.1);
    auto& o = engine->CreateGameObject("Particles");
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.StartLifetime = 10;
    ps.RateOverTime = 50;
    engine.Step(10);  // one second
    EXPECT_EQ(ps.ParticleCount(), 50u);

    ps.SetRateOverTime(2.5f);  // fractions carry over: 2.5 per second is 5 in two seconds
    engine.Step(20);
    EXPECT_EQ(ps.ParticleCount(), 55u);

    ps.MaxParticles = 60;
    ps.SetRateOverTime(1000);
    // Three frames at this rate would add 300 particles; the cap lets in only the 5 that fit above
    // the 55 alive.
    engine.Step(3);
    EXPECT_EQ(ps.ParticleCount(), 60u);

    ps.Stop();
    EXPECT_FALSE(ps.IsEmitting());
    engine.Step(2);
    EXPECT_EQ(ps.ParticleCount(), 60u);  // the living ones live on
    ps.Stop(true);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsPlaying());

    ps.StartLifetime = 0.25f;
    // With the rate at zero the five from Emit are the only particles, and three frames, 0.3
    // seconds, pass their lifetime of 0.25.
    ps.SetRateOverTime(0);
    ps.Play();
    ps.Emit(5);
    engine.Step(3);
    EXPECT_EQ(ps.ParticleCount(), 0u);  // outlived their lifetime
}

// A one-shot burst (the pick-up and landing effects) plays again each time its object is switched
// on; switching it off clears what was left.
TEST(ParticleSystem, BurstReplaysWhenItsObjectIsActivatedAgain) {
    HeadlessEngine engine(0.1);
    auto& o = engine->CreateGameObject("Burst");
    auto& ps = o.AddComponent<ParticleSystem>();
    // Rate times duration gives the size of the burst: 100 per second for 0.1 seconds is 10
    // particles. As the system does not loop, the second frame adds none.
    ps.Looping = false;
    ps.Duration = 0.1f;
    ps.RateOverTime = 100;
    ps.StartLifetime = 0.5f;
    engine.Step(2);
    EXPECT_EQ(ps.ParticleCount(), 10u);
    engine.Step(10);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsPlaying());

    o.SetActive(false);
    o.SetActive(true);
    engine.Step(2);
    EXPECT_EQ(ps.ParticleCount(), 10u) << "activated again, the burst replays";
    o.SetActive(false);
    // No step runs before this check, so the deactivation itself has to clear the particles.
    EXPECT_EQ(ps.ParticleCount(), 0u);

    ps.PlayOnAwake = false;
    o.SetActive(true);
    engine.Step(2);
    EXPECT_EQ(ps.ParticleCount(), 0u) << "a system that waits for Play stays quiet";
}

TEST(ParticleSystem, StreaksLengthenWithTheLengthScale) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(W, H);
    AddCamera(*engine, {0, 0, 0});
    auto& o = engine->CreateGameObject("Streaks");
    o.transform().SetPosition({0, 0, 10});
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.PlayOnAwake = false;
    // A spawn box of no size puts the particle exactly on the object at depth 10, and flight along
    // x keeps the whole streak at that depth, so one division gives its width on screen.
    ps.ShapeBox = {0, 0, 0};
    ps.Direction = {1, 0, 0};
    ps.StartSpeed = 5;
    ps.StartSize = 0.05f;
    ps.FadeIn = 0;
    ps.Play();
    ps.Emit(1);
    auto& r = o.AddComponent<ParticleSystemRenderer>();
    r.RenderMode = ParticleRenderMode::Stretch;
    // Measures the extent of all vertices, which works because the streak is alone in the scene.
    // No step runs between the calls, so the scale is the only difference.
    auto width = [&](float lengthScale) {
        r.SetLengthScale(lengthScale);
        DrawList list;
        SceneRenderer::BuildDrawList(*engine, *Camera::Main(*engine), W, H, {}, list);
        float lo = 1e9f, hi = -1e9f;
        for (const DrawTriangle& t : list.triangles)
            for (const DrawVertex& v : t.v) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        return hi - lo;
    };
    float at40 = width(40), at200 = width(200);
    float focal = static_cast<float>(H) / 2 / std::tan(30 * 3.14159265f / 180);
    // 0.05 * 40 is 2 units, about 31 pixels at depth 10.
    EXPECT_NEAR(at40, 0.05f * 40 * focal / 10, 1.0f);  // length = size x scale, seen at depth 10
    EXPECT_NEAR(at200 / at40, 5, 0.1);
}

TEST(Screenshot, OffscreenFrameWrittenAsPngShowsTheScene) {
    TestSupport::TempFolder folder;
    HeadlessEngine engine;
    engine->GetScreen().SetSize(W, H);
    Camera& cam = AddCamera(*engine, {0, 0, 0});
    cam.SkyTop = {0, 0, 0.5f, 1};
    cam.SkyHorizon = cam.Ground = {0, 0, 0.5f, 1};
    AddBox(*engine, {0, 0, 5}, {1, 1, 1}, Unlit({1, 0.5f, 0, 1}));
    OffscreenTarget target(W, H);
    SceneRenderer renderer;
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    auto path = folder / "shot.png";
    SaveRendererPng(target.Renderer(), W, H, path);

    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loaded surface's format depends on the file, so it is converted to a known one: 32 bits
    // with alpha in the top byte, then red, green and blue.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, W);
    EXPECT_EQ(argb->h, H);
    auto pixel = [&](int x, int y) {
        // pitch is a row's length in bytes and may include padding; divided by 4 it is a step in
        // pixels.
        uint32_t p = static_cast<uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x];
        return Color32{static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                       static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)};
    };
    EXPECT_EQ(pixel(W / 2, H / 2), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(pixel(10, 10), (Color32{0, 0, 128, 255}));
    SDL_FreeSurface(argb);
    EXPECT_FALSE(std::filesystem::exists(folder / "shot.png.tmp"));
}

TEST(Screenshot, NextPathNeverOverwrites) {
    TestSupport::TempFolder folder;
    auto first = NextScreenshotPath(folder.Path());
    EXPECT_EQ(first.parent_path(), folder.Path());
    EXPECT_EQ(first.extension(), ".png");
    // The file has to exist for its name to count as taken.
    std::ofstream(first).put('x');
    auto second = NextScreenshotPath(folder.Path());
    EXPECT_NE(first, second);
}

}  // namespace

namespace {

// At depth 8 a unit is about 19.5 pixels. The sprite's foot at y -1 is that far below the centre,
// so the probe 25 below misses it.
TEST(SceneRenderer, SpriteRendererDrawsItsColouredQuad) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(W, H);
    AddCamera(*engine, {0, 0, 0});
    auto& bar = engine->CreateGameObject("Bar");
    bar.transform().SetPosition({0, -1, 8});
    auto& sprite = bar.AddComponent<SpriteRenderer>();
    sprite.Size = {1, 2};
    sprite.Pivot = {0.5f, 0};  // grows upward from its position
    sprite.SetColor({1, 0, 1, 1});
    OffscreenTarget target(W, H);
    SceneRenderer renderer;
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    EXPECT_EQ(target.PixelAt(W / 2, H / 2), (Color32{255, 0, 255, 255}));   // y 0 is inside -1..1
    EXPECT_EQ(target.PixelAt(W / 2, H / 2 + 25), (Color32{0, 0, 0, 255}));  // below y -1
    // Scaling works about the pivot: the foot stays at y -1 and the top drops from 1 to -0.5,
    // below the centre pixel.
    bar.transform().SetLocalScale({1, 0.25f, 1});                           // the bar's height is its y scale
    renderer.Render(*engine, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    EXPECT_EQ(target.PixelAt(W / 2, H / 2), (Color32{0, 0, 0, 255}));
}

// The quality settings in the context's services: particles emit at the scaled rate, and glows
// are left out of the draw list when switched off (absent settings: full quality).
// A renderer that expands glow quads itself gets, per quad, the corners and colour the two
// triangles of the shared path carry; with the fade left to it, colours come unfaded along with
// the fade's range and colour.
TEST(SceneRenderer, SpritesAsInstancesAreTheQuadsOfTheTrianglePath) {
    // Lists one unchanged scene as triangles and as sprites, so both should give the same quads in
    // the same order. The fade range of 5 to 40 takes in the glow at depth 12 and the particles
    // around 15, so colours are compared within it.
    HeadlessEngine engine(0.1);
    engine->GetScreen().SetSize(W, H);
    Camera& camera = AddCamera(*engine, {0, 0, 0});
    camera.FadeStart = 5;
    camera.FadeEnd = 40;
    camera.SkyHorizon = {0.2f, 0.4f, 0.6f, 1};
    auto& glow = engine->CreateGameObject("Glow");
    glow.transform().SetPosition({1, 0, 12});
    glow.AddComponent<GlowRenderer>(Unlit({1, 0.5f, 0.25f, 1}), 2.0f);
    AddBox(*engine, {0, -2, 60}, {4, 1, 4}, Unlit({1, 0, 0, 1}));  // beyond the fade's end
    for (auto mode : {ParticleRenderMode::Billboard, ParticleRenderMode::Stretch}) {
        auto& o = engine->CreateGameObject("Particles");
        o.transform().SetPosition({mode == ParticleRenderMode::Stretch ? -2.0f : 2.0f, 0, 15});
        auto& ps = o.AddComponent<ParticleSystem>();
        ps.StartLifetime = 100;
        ps.RateOverTime = 20;
        ps.StartSpeed = 1;
        ps.Direction = {1, 0.5f, 0};
        o.AddComponent<ParticleSystemRenderer>().RenderMode = mode;
    }
    engine.Step(5);
    DrawList triangles, instances;
    instances.spritesAsInstances = true;
    SceneRenderer::BuildDrawList(*engine, camera, W, H, {}, triangles);
    SceneRenderer::BuildDrawList(*engine, camera, W, H, {}, instances);
    std::vector<const DrawTriangle*> glowTriangles;
    for (const DrawTriangle& t : triangles.triangles)
        if (t.texture == DrawTexture::Glow) glowTriangles.push_back(&t);
    for (const DrawTriangle& t : instances.triangles) EXPECT_EQ(t.texture, DrawTexture::None);
    ASSERT_GT(instances.sprites.size(), 10u);
    ASSERT_EQ(glowTriangles.size(), 2 * instances.sprites.size());
    int streaks = 0;
    for (std::size_t i = 0; i < instances.sprites.size(); ++i) {
        const DrawSprite& s = instances.sprites[i];
        streaks += s.streak ? 1 : 0;
        // Corner numbers of the two triangles a quad is split into, sharing the diagonal from 0 to
        // 2. Triangle 2 * i + k thus belongs to sprite i.
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int k = 0; k < 2; ++k) {
            const DrawTriangle& t = *glowTriangles[2 * i + k];
            EXPECT_FLOAT_EQ(t.depth, s.depth);
            EXPECT_EQ(t.blend, s.blend);
            for (int j = 0; j < 3; ++j) {
                const int c = corners[k][j];
                EXPECT_NEAR(t.v[j].x, s.x[c], 1e-3) << i;
                EXPECT_NEAR(t.v[j].y, s.y[c], 1e-3) << i;
                // Corners 0 and 3 are the tail end, 1 and 2 the head end, each with its own depth.
                // The sprite keeps the bias apart, while the triangle's vertices already include
                // it.
                EXPECT_NEAR(t.v[j].z, (c == 0 || c == 3 ? s.zTail : s.zHead) + s.depthBias, 1e-3) << i;
                EXPECT_EQ(t.v[j].color.r, s.color.r);
                EXPECT_EQ(t.v[j].color.g, s.color.g);
            }
        }
    }
    EXPECT_GT(streaks, 0);
    const auto& glowSprite = *std::find_if(instances.sprites.begin(), instances.sprites.end(),
                                           [](const DrawSprite& s) { return s.depthBias < 0; });
    EXPECT_FLOAT_EQ(glowSprite.depthBias, -1.0f);  // half its size nearer than its object

    // The far box: faded to the horizon in the list, or left to the renderer.
    DrawList unfaded;
    unfaded.fadeInRenderer = true;
    SceneRenderer::BuildDrawList(*engine, camera, W, H, {}, unfaded);
    EXPECT_FLOAT_EQ(unfaded.fadeStart, 5);
    EXPECT_FLOAT_EQ(unfaded.fadeEnd, 40);
    EXPECT_FLOAT_EQ(unfaded.horizon.b, 0.6f);
    // The box is the one opaque, untextured object here, so the first such triangle is part of it.
    // Its front face at depth 58 lies past the fade's end at 40, which leaves the pure horizon
    // colour: 0.2 * 255 = 51.
    auto boxColour = [](const DrawList& list) {
        for (const DrawTriangle& t : list.triangles)
            if (t.texture == DrawTexture::None && t.blend == BlendMode::Opaque) return t.v[0].color;
        return Color32{};
    };
    EXPECT_EQ(boxColour(triangles).r, 51);  // the horizon's 0.2
    EXPECT_EQ(boxColour(unfaded).r, 255);
    EXPECT_EQ(boxColour(unfaded).b, 0);
}

TEST(RenderQuality, ScalesParticleEmissionAndSwitchesGlows) {
    HeadlessEngine engine(0.1);
    engine->GetScreen().SetSize(W, H);
    const Camera& camera = AddCamera(*engine, {0, 0, 0});
    auto& o = engine->CreateGameObject("Particles");
    auto& ps = o.AddComponent<ParticleSystem>();
    // With so long a life the count is a running total: 40 from the first second, then 40 * 0.25 =
    // 10 more.
    ps.StartLifetime = 100;
    ps.RateOverTime = 40;
    auto& glow = engine->CreateGameObject("Glow");
    glow.transform().SetPosition({0, 0, 8});
    glow.AddComponent<GlowRenderer>(Unlit({1, 1, 1, 1}), 2.0f);
    // Builds a new list on each call, so it sees the settings of the moment. A glow that is drawn
    // is one quad, hence two triangles.
    auto glowTriangles = [&] {
        DrawList list;
        SceneRenderer::BuildDrawList(*engine, camera, W, H, SceneLight{}, list);
        return std::count_if(list.triangles.begin(), list.triangles.end(),
                             [&](const DrawTriangle& t) { return t.objectId == glow.Id(); });
    };
    engine.Step(10);  // one second at full rate
    EXPECT_EQ(ps.ParticleCount(), 40u);
    EXPECT_EQ(glowTriangles(), 2);

    engine->Services().GetOrCreate<RenderQuality>() = {0.25f, false};
    engine.Step(10);  // one second at a quarter
    EXPECT_EQ(ps.ParticleCount(), 50u);
    EXPECT_EQ(glowTriangles(), 0);
}

}  // namespace
