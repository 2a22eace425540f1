/*
 * Follows SVG sprites from text or file to pixels on a target. The first tests rasterise sprites
 * directly and check alpha, borders, warnings and the shared library; the sliced test checks the
 * geometry built from a border. The renderer tests draw a small scene and read the running count
 * of rasterisations, which shows when a cached texture was reused, replaced or dropped. Textures
 * belong to the SDL renderer that made them, so these tests release them while the target still
 * exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Left half opaque red, right half blue at half opacity; 10 x 10 units.
constexpr const char* kHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"
  viewBox="0 0 10 10" preserveAspectRatio="none" data-slice="2 3 4 1">
  <rect x="0" y="0" width="5" height="10" fill="#ff0000"/>
  <rect x="5" y="0" width="5" height="10" fill="#0000ff" fill-opacity="0.5"/>
</svg>)";

// Pixels lie row by row, each as 0xAARRGGBB. There is no bounds check, so callers compare the
// buffer's size first.
uint32_t At(const std::vector<uint32_t>& px, int width, int x, int y) {
    return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

TEST(SvgSprite, RasterisesAtTheAskedSizeWithStraightAlpha) {
    auto sprite = Sprite::FromSvg(kHalves, "halves");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->IsVector());
    EXPECT_EQ(sprite->Width(), 10);
    EXPECT_EQ(sprite->Height(), 10);
    // The four numbers of data-slice are read in the order left, bottom, right, top.
    EXPECT_FLOAT_EQ(sprite->border.left, 2);
    EXPECT_FLOAT_EQ(sprite->border.bottom, 3);
    EXPECT_FLOAT_EQ(sprite->border.right, 4);
    EXPECT_FLOAT_EQ(sprite->border.top, 1);
    struct Case {
        int w, h;
    };
    // One square size and one of 3 : 1, so that a raster keeping the sprite's proportions would
    // fail.
    for (Case c : {Case{16, 16}, Case{120, 40}}) {
        auto px = sprite->Rasterize(c.w, c.h);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(c.w * c.h)) << c.w;
        // Sampled in the middle of the red half, well away from the seam where smoothing may mix
        // the colours.
        EXPECT_EQ(At(px, c.w, c.w / 4, c.h / 2), 0xFFFF0000u) << c.w;
        // Stretched (preserveAspectRatio none): the blue half covers the right half of any size.
        uint32_t blue = At(px, c.w, c.w * 3 / 4, c.h / 2);
        // Half of 255 is 127.5, so either rounding passes.
        EXPECT_NEAR(static_cast<int>(blue >> 24), 128, 1) << c.w;
        EXPECT_EQ(blue & 0x00FFFFFFu, 0x0000FFu) << c.w;  // not darkened by premultiplication
    }
    EXPECT_EQ(sprite->Pixels().size(), 100u);  // its own size
    // An empty size gives an empty buffer instead of an error.
    EXPECT_TRUE(sprite->Rasterize(0, 5).empty());
}

TEST(SvgSprite, MissingOrBrokenFilesWarnAndGiveNoSprite) {
    TestSupport::TempFolder folder;
    FileSystem::CreateFolder(folder.Path() / "art");
    // This file breaks off inside a tag, while the next one is well formed but states no size.
    // Both exist, so they must give the warning for unreadable files and not the one for missing
    // files.
    FileSystem::WriteTextAtomic(folder.Path() / "art/broken.svg",
                                "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    FileSystem::WriteTextAtomic(folder.Path() / "art/sizeless.svg",
                                "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    Resources resources(folder.Path());
    struct Case {
        const char* path;
        const char* warning;
    };
    for (Case c : {Case{"art/none.svg", "Sprite not found: art/none.svg"},
                   Case{"art/broken.svg", "Sprite could not be read: art/broken.svg"},
                   Case{"art/sizeless.svg", "Sprite could not be read: art/sizeless.svg"}}) {
        // A fresh capture for each case keeps an earlier warning from satisfying a later check.
        LogCapture log(true);
        EXPECT_EQ(Sprite::Load(resources, c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning)) << c.path;
    }
}

TEST(SpriteLibrary, LoadsEachPathOnceAndWarnsOnceForAMissingOne) {
    Resources assets = Resources::Default();
    SpriteLibrary library(assets);
    LogCapture log(true);
    auto star = library.Get("art/star.svg");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(library.Get("art/star.svg"), star);
    EXPECT_NE(library.Get("art/star_empty.svg"), star);
    EXPECT_EQ(library.Get("art/no_such_icon.svg"), nullptr);
    EXPECT_EQ(library.Get("art/no_such_icon.svg"), nullptr);
    // The second request for the missing path is answered from memory, without a new warning. The
    // count spans the whole test, so it also shows that the two star icons loaded quietly.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST(SvgSprite, TheShippedIconsAllLoad) {
    Resources assets = Resources::Default();
    for (const char* name :
         {"star",       "star_empty", "lock",       "orb",   "video",          "play",
          "pause",      "dish",       "dish_empty", "close", "back",           "folder",
          "file",       "skins",      "privacy",    "plus",  "restart",        "menu",
          "share",      "next",       "settings",   "row",   "row_own",        "lock_card",
          "status_bar", "button",     "button_own", "panel", "progress_track", "progress_fill",
          "ring"}) {
        LogCapture log(true);
        auto sprite = Sprite::Load(assets, std::string("art/") + name + ".svg");
        ASSERT_NE(sprite, nullptr) << name;
        auto px = sprite->Rasterize(48, 48);
        int visible = 0;
        // Nearly transparent pixels are not counted, so faint smoothing alone does not pass for a
        // picture. More than 48 of the 48 x 48 = 2304 pixels must show.
        for (uint32_t p : px) visible += (p >> 24) > 16 ? 1 : 0;
        EXPECT_GT(visible, 48) << name;  // draws something
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << name;
    }
    // Backgrounds carry their nine-slice border.
    EXPECT_FALSE(Sprite::Load(assets, "art/row.svg")->border.IsZero());
    EXPECT_TRUE(Sprite::Load(assets, "art/play.svg")->border.IsZero());
}

TEST(SlicedImage, CornersKeepTheirSizeAndShrinkWhenTheRectangleIsSmall) {
    // The image belongs to no game object here: the triangles come from its own fields and the
    // rectangle passed in.
    Image image;
    image.Type = ImageType::Sliced;
    image.sprite = Sprite::FromSvg(kHalves, "halves");  // border l2 b3 r4 t1 of 10 x 10
    ASSERT_NE(image.sprite, nullptr);
    auto bounds = [](const std::vector<FillVertex>& tris, float& minX, float& maxX) {
        // The start values lie far outside the coordinates used, so the first vertex replaces
        // both.
        minX = 1e9f, maxX = -1e9f;
        for (const auto& v : tris) minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    };
    auto tris = image.FillTriangles(Rect{0, 0, 100, 50});
    EXPECT_EQ(tris.size(), 54u);  // nine quads
    // The bottom-left corner quad: 2 x 3 units showing the sprite's u 0..0.2, v 1..0.7.
    bool corner = false;
    // Six vertices in a row make one quad. The checks below rely on their order: the first lies on
    // the bottom edge, the second on the top edge and the third on the right edge.
    for (std::size_t i = 0; i + 5 < tris.size(); i += 6) {
        float x0 = 0, x1 = 0;
        std::vector<FillVertex> quad(tris.begin() + static_cast<std::ptrdiff_t>(i),
                                     tris.begin() + static_cast<std::ptrdiff_t>(i) + 6);
        bounds(quad, x0, x1);
        // The left quad of the middle row also spans x 0..2, so the bottom edge at y 0 is needed
        // to tell the corner apart. Texture v runs down: the bottom is 1, and 3 of 10 units up is
        // 0.7.
        if (x0 == 0 && std::abs(x1 - 2) < 1e-4f && quad[0].position.y == 0) {
            corner = true;
            EXPECT_NEAR(quad[1].position.y, 3, 1e-4f);
            EXPECT_NEAR(quad[2].uv.x, 0.2f, 1e-4f);
            EXPECT_NEAR(quad[1].uv.y, 0.7f, 1e-4f);
        }
    }
    EXPECT_TRUE(corner);
    // Narrower than left + right (6 units): both shrink in proportion, no middle column.
    tris = image.FillTriangles(Rect{0, 0, 3, 50});
    // Left shrinks to 2 x 3 / 6 = 1 and right to 4 x 3 / 6 = 2, so the columns meet at x 1. Two
    // columns by three rows of six vertices make 36.
    EXPECT_EQ(tris.size(), 36u);
    for (const auto& v : tris)
        EXPECT_TRUE(std::abs(v.position.x) < 1e-4f || std::abs(v.position.x - 1) < 1e-4f ||
                    std::abs(v.position.x - 3) < 1e-4f)
            << v.position.x;
    // Without a border a sliced image is one quad.
    image.sprite = Sprite::Circle(8);
    EXPECT_EQ(image.FillTriangles(Rect{0, 0, 100, 50}).size(), 6u);
}

// One vector image on a canvas that follows the screen size (reference 400 x 300).
struct VectorScene {
    TestSupport::HeadlessEngine engine{0.1};
    Image* image = nullptr;
    Transform* canvas = nullptr;
    // Anchors and pivot at the bottom left put the picture on units 0..100 from that corner. The
    // screen equals the reference size, so a unit is one pixel until a test resizes the screen;
    // the picture then fills pixel rows 200..299.
    explicit VectorScene(std::shared_ptr<Sprite> sprite) {
        engine->GetScreen().SetSize(400, 300);
        auto& o = engine->CreateGameObject("Canvas");
        auto& c = o.AddComponent<Canvas>();
        c.ReferenceResolution = {400, 300};
        o.AddComponent<RectTransform>();
        canvas = &o.transform();
        auto& w = engine->CreateGameObject("Picture", canvas);
        auto& r = w.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.Pivot = {0, 0};
        r.AnchoredPosition = {0, 0};
        r.SizeDelta = {100, 100};
        image = &w.AddComponent<Image>();
        image->sprite = std::move(sprite);
    }
};

TEST(UIRenderer, RasterisesVectorSpritesAtTheDrawnSizeAgainAfterAResize) {
    VectorScene s(Sprite::FromSvg(kHalves, "halves"));
    UIRenderer ui;
    {
        OffscreenTarget target(400, 300);
        ui.Render(*s.engine, target.Renderer());
        // Clearing to black removes the first draw. Otherwise the translucent blue would blend
        // over itself and come out near 191 instead of 128.
        SDL_SetRenderDrawColor(target.Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(target.Renderer());
        ui.Render(*s.engine, target.Renderer());
        EXPECT_EQ(ui.Rasterisations(), 1u);  // cached while the size holds
        // SDL queues draw commands; flushing carries them out before the pixels are read.
        SDL_RenderFlush(target.Renderer());
        // 100 x 100 pixels at the bottom-left: red left half, blue over black right half.
        EXPECT_EQ(target.PixelAt(25, 250), (Color32{255, 0, 0, 255}));
        EXPECT_EQ(target.PixelAt(99, 250).r, 0);
        EXPECT_NEAR(target.PixelAt(75, 250).b, 128, 2);
        EXPECT_EQ(target.PixelAt(101, 250), (Color32{0, 0, 0, 255}));
    }
    // Twice the window: the canvas scales by 2 and the picture is rasterised at 200 x 200.
    s.engine->GetScreen().SetSize(800, 600);
    OffscreenTarget big(800, 600);
    ui.Render(*s.engine, big.Renderer());
    EXPECT_EQ(ui.Rasterisations(), 2u);
    SDL_RenderFlush(big.Renderer());
    // The picture now covers x 0..199 with its seam at 100, so 97 is still red, 197 blue and 202
    // background.
    EXPECT_EQ(big.PixelAt(197, 500).r, 0);
    EXPECT_EQ(big.PixelAt(97, 500), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(big.PixelAt(202, 500), (Color32{0, 0, 0, 255}));
    // The target was declared after the renderer and is destroyed first, so the textures must go
    // before the scope ends.
    ui.ReleaseTextures();
}

TEST(UIRenderer, AnAnimatedSizeOverTheBudgetDrawsTheSizeAtHand) {
    VectorScene s(Sprite::FromSvg(kHalves, "halves"));
    UIRenderer ui;
    ui.RasterBudgetPixels = 0;  // only the first rasterisation of a frame
    auto& second = s.engine->CreateGameObject("Second", s.canvas);
    auto& r = second.AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {0, 0});
    r.Pivot = {0, 0};
    r.AnchoredPosition = {200, 0};
    r.SizeDelta = {50, 50};
    // Both images share one sprite, which is what lets the second borrow a raster made for the
    // first.
    second.AddComponent<Image>().sprite = s.image->sprite;
    OffscreenTarget target(400, 300);
    // Returns the total since the renderer was created, not the number for these frames, so an
    // unchanged result means that nothing was rasterised.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) ui.Render(*s.engine, target.Renderer());
        return ui.Rasterisations();
    };
    EXPECT_EQ(frames(1), 1u);  // the second image draws the first one's raster meanwhile
    EXPECT_EQ(frames(1), 2u);  // and gets its own size on the next frame
    EXPECT_EQ(frames(2), 2u);
    // Both sizes change at once, but only one raster is made per frame: the total goes to 3, then
    // 4, and stays there.
    s.image->GetComponent<RectTransform>()->SizeDelta = {120, 120};
    r.SizeDelta = {60, 60};
    EXPECT_EQ(frames(1), 3u);
    EXPECT_EQ(frames(1), 4u);
    EXPECT_EQ(frames(2), 4u);
    ui.ReleaseTextures();
}

TEST(UIRenderer, VectorTexturesOutliveHiddenFramesWithinTheirLimits) {
    VectorScene s(Sprite::FromSvg(kHalves, "halves"));
    UIRenderer ui;
    OffscreenTarget target(400, 300);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) ui.Render(*s.engine, target.Renderer());
        return ui.Rasterisations();
    };
    EXPECT_EQ(frames(1), 1u);
    s.image->gameObject().SetActive(false);  // scrolled out of view
    frames(5);
    s.image->gameObject().SetActive(true);
    EXPECT_EQ(frames(1), 1u);  // back: drawn from the kept texture
    // Five hidden frames now exceed the limit of three, so the same steps that kept the texture
    // before lose it.
    ui.KeepFrames = 3;
    s.image->gameObject().SetActive(false);
    frames(5);
    s.image->gameObject().SetActive(true);
    EXPECT_EQ(frames(1), 2u);  // unseen too long: rasterised again
    // Over the pixel cap the unseen texture goes at once (100 x 100 pixels here).
    ui.KeepFrames = 600;
    // 100 x 100 = 10000 pixels is twice this cap. The age limit was raised again first, so that
    // only the cap can explain the loss after a single hidden frame.
    ui.CachePixels = 5000;
    s.image->gameObject().SetActive(false);
    frames(1);
    s.image->gameObject().SetActive(true);
    EXPECT_EQ(frames(1), 3u);
    // If the cap also applied to textures in use, this picture would be rasterised in every frame
    // and the total would climb to 6.
    EXPECT_EQ(frames(3), 3u);  // a texture drawn this frame stays even over the cap
    ui.ReleaseTextures();
}

}  // namespace
