// The OpenGL renderer against SDL's software renderer on the same frames: each background theme as
// the play scene shows it, with an interface over it (panels, a masked list, a sprite, a radial
// fill, texts), at full and at half render scale.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/Log.hpp"
#include "platform/render/FrameRenderer.hpp"
#include "platform/render/GlOffscreen.hpp"
#include "platform/render/GlRenderer.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/render/RenderQuality.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "presentation/BackgroundPreview.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

constexpr int W = 640, H = 360;

UI::RectTransform& Widget(Context& ctx, const char* name, Transform& parent, float x, float y, float w,
                          float h) {
    auto& o = ctx.CreateGameObject(name, &parent);
    auto& r = o.AddComponent<UI::RectTransform>();
    r.SetAnchors({0, 0}, {0, 0});
    r.Pivot = {0, 0};
    r.AnchoredPosition = {x, y};
    r.SizeDelta = {w, h};
    return r;
}

// An interface with every kind of element the UI walk hands to a back-end.
void AddInterface(Context& ctx) {
    auto& root = ctx.CreateGameObject("Canvas");
    auto& canvas = root.AddComponent<UI::Canvas>();
    canvas.ScaleWithScreenSize = false;
    root.AddComponent<UI::RectTransform>();
    Transform& c = root.transform();
    Widget(ctx, "Panel", c, 20, 250, 260, 90).gameObject().AddComponent<UI::Image>().color = {0.1f, 0.1f,
                                                                                              0.2f, 0.6f};
    auto& score =
        Widget(ctx, "Score", c, 20, 280, 260, 60).gameObject().AddComponent<UI::Text>("Score 12,345", 40);
    score.Bold = true;
    auto& hint =
        Widget(ctx, "Hint", c, 20, 250, 260, 30).gameObject().AddComponent<UI::Text>("drag to steer", 22);
    hint.color = {1, 0.8f, 0.3f, 0.8f};
    hint.Alignment = UI::TextAnchor::MiddleLeft;
    auto& dot = Widget(ctx, "Dot", c, 560, 280, 60, 60).gameObject().AddComponent<UI::Image>();
    dot.sprite = UI::Sprite::Circle(60);
    dot.color = {0.3f, 1, 0.6f, 0.9f};
    auto& ring = Widget(ctx, "Ring", c, 480, 280, 60, 60).gameObject().AddComponent<UI::Image>();
    ring.Type = UI::ImageType::Filled;
    ring.Method = UI::FillMethod::Radial360;
    ring.SetFillAmount(0.7f);
    ring.color = {1, 0.3f, 0.5f, 1};
    // Vector pictures rasterised at their drawn size: an icon, and a nine-slice panel behind a label.
    auto& star = Widget(ctx, "Star", c, 300, 280, 60, 60).gameObject().AddComponent<UI::Image>();
    star.sprite = UI::Sprite::Load(ctx.Assets(), "art/star.svg");
    auto& panel = Widget(ctx, "Button", c, 20, 150, 240, 70).gameObject().AddComponent<UI::Image>();
    panel.sprite = UI::Sprite::Load(ctx.Assets(), "art/button.svg");
    panel.Type = UI::ImageType::Sliced;
    panel.color = {0.9f, 0.4f, 1, 1};
    EXPECT_TRUE(star.sprite && star.sprite->IsVector() && panel.sprite) << "the art pictures load";
    // A list clipped by its mask: rows half outside it.
    auto& list = Widget(ctx, "List", c, 400, 20, 220, 120);
    list.gameObject().AddComponent<UI::RectMask2D>();
    for (int i = 0; i < 4; ++i) {
        auto& row = Widget(ctx, "Row", list.transform(), 10, -30 + 45.0f * static_cast<float>(i), 200, 40);
        row.gameObject().AddComponent<UI::Image>().color = {0.2f, 0.3f, 0.9f, 1};
        auto& label = Widget(ctx, "Label", row.transform(), 0, 0, 200, 40)
                          .gameObject()
                          .AddComponent<UI::Text>("Song " + std::to_string(i + 1), 24);
        label.Alignment = UI::TextAnchor::MiddleLeft;
    }
}

std::vector<uint32_t> SoftwareFrame(Context& ctx) {
    OffscreenTarget target(W, H);
    FrameRenderer frame;
    frame.Render(ctx, target.Renderer(), W, H);
    SDL_RenderFlush(target.Renderer());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Color32 c = target.PixelAt(x, y);
            pixels.push_back(0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
        }
    frame.ReleaseTextures();
    return pixels;
}

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

struct Difference {
    double far = 0;   // fraction of pixels differing by more than `Tolerance` in some channel
    double mean = 0;  // mean absolute difference over all channels (0..255)
};

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    Difference d;
    std::size_t far = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16}) {
            const int diff = std::abs(Channel(a[i], shift) - Channel(b[i], shift));
            worst = std::max(worst, diff);
            sum += diff;
        }
        if (worst > tolerance) ++far;
    }
    d.far = static_cast<double>(far) / static_cast<double>(a.size());
    d.mean = sum / (3.0 * static_cast<double>(a.size()));
    return d;
}

// Two renderers rasterise the same triangles: inside a surface they agree to rounding (a colour
// interpolated in 8 bits by SDL, in float by GL; the glow's falloff from a 64-pixel texture in SDL,
// computed per pixel in GL), so a pixel may differ by up to `Tolerance` levels. Pixels on an edge
// belong to one triangle or its neighbour by each rasteriser's own rule, glyphs may sit a pixel
// apart (SDL2_ttf shapes whole strings, the atlas places glyphs one by one), and multisampling
// blends edge pixels: those may differ by anything, and they are few — at most `EdgeFraction` of
// the picture. A renderer that got a colour, a blend mode, the depth order, the sky or a clip wrong
// changes whole surfaces and fails both bounds.
constexpr int Tolerance = 24;
constexpr double EdgeFraction = 0.04;
constexpr double MeanLimit = 2.5;

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        gl = GlOffscreen::Create(W, H, 4, why);
        if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context without a display: " << why;
    }
    std::unique_ptr<GlOffscreen> gl;
};

TEST_F(GlRendererTest, BothRenderersDrawTheSameFrameOfEveryTheme) {
    for (int theme = 0; theme < 7; ++theme) {
        for (float scale : {1.0f, 0.5f}) {
            if (scale < 1 && theme != 0) continue;  // the scaled path once is enough
            HeadlessEngine engine(1.0 / 30);
            LogCapture log(true);
            engine->GetScreen().SetSize(W, H);
            Lumenrun::BuildBackgroundPreview(*engine, static_cast<Lumenrun::BackgroundType>(theme));
            AddInterface(*engine);
            engine->Services().GetOrCreate<RenderQuality>().RenderScale = scale;
            engine.Step(60);
            const std::vector<uint32_t> software = SoftwareFrame(*engine);
            // A fresh target each time: nothing of an earlier frame can pass for this one.
            std::string why;
            gl.reset();
            gl = GlOffscreen::Create(W, H, 4, why);
            ASSERT_TRUE(gl) << why;
            gl->Draw(*engine);
            const std::vector<uint32_t> opengl = gl->ReadPixels();
            const Difference d = Compare(software, opengl, Tolerance);
            const std::string what = "theme " + std::to_string(theme) + " at scale " + std::to_string(scale);
            EXPECT_LE(d.far, EdgeFraction) << what;
            EXPECT_LE(d.mean, MeanLimit) << what;
            if (std::getenv("GLOWDASH_SAVE_COMPARISON") != nullptr) {
                SavePixelsPng(software, W, H, "/tmp/compare_" + std::to_string(theme) + "_sw.png");
                SavePixelsPng(opengl, W, H, "/tmp/compare_" + std::to_string(theme) + "_gl.png");
            }
            std::printf("%s: %.4f of pixels beyond %d levels, mean difference %.3f\n", what.c_str(), d.far,
                        Tolerance, d.mean);
        }
    }
}

TEST(GlDriver, SoftwareRasterisersAreKnownByName) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Apple Software Renderer", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Microsoft Basic Render Driver", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.renderer), c.software) << c.renderer;
}

// The comparison itself can fail: a frame with one material recoloured differs beyond the bounds.
TEST_F(GlRendererTest, AWrongColourIsCaught) {
    HeadlessEngine engine(1.0 / 30);
    LogCapture log(true);
    engine->GetScreen().SetSize(W, H);
    Lumenrun::BuildBackgroundPreview(*engine, Lumenrun::BackgroundType::TRIANGLES);
    engine.Step(60);
    const std::vector<uint32_t> software = SoftwareFrame(*engine);
    auto& cover = engine->CreateGameObject("Cover");
    auto& canvas = cover.AddComponent<UI::Canvas>();
    canvas.ScaleWithScreenSize = false;
    auto& r = cover.AddComponent<UI::RectTransform>();
    r.Stretch();
    auto& tint =
        Widget(*engine, "Tint", cover.transform(), 0, 0, W, H / 4.0f).gameObject().AddComponent<UI::Image>();
    tint.color = {1, 1, 1, 0.2f};
    gl->Draw(*engine);
    const Difference d = Compare(software, gl->ReadPixels(), Tolerance);
    EXPECT_TRUE(d.far > EdgeFraction || d.mean > MeanLimit) << d.far << " " << d.mean;
}

}  // namespace
