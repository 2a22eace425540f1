#include <gtest/gtest.h>

#include <string>

#include "platform/render/Offscreen.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "platform/ui/Widgets.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using namespace Engine::UI;

namespace {

// A soft-edged, half-transparent frame (nine-sliced): blending it twice or onto the wrong colour shows.
constexpr const char* kFrame = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"
  viewBox="0 0 40 40" data-slice="12 12 12 12">
  <rect x="2" y="2" width="36" height="36" rx="10" fill="#3080ff" fill-opacity="0.6"
        stroke="#ffffff" stroke-opacity="0.8" stroke-width="3"/>
</svg>)";

constexpr Color kBackdrop{0.03f, 0.02f, 0.08f, 1};

// A row on the plain background: a sliced frame, a translucent bar and a text, under a cache.
struct RowScene {
    TestSupport::HeadlessEngine engine{1.0 / 60};
    RectTransform* row = nullptr;
    RenderCache* cache = nullptr;
    Text* text = nullptr;
    explicit RowScene(float scale = 1) {
        engine->GetScreen().SetSize(static_cast<int>(400 * scale), static_cast<int>(300 * scale));
        auto& o = engine->CreateGameObject("Canvas");
        o.AddComponent<Canvas>().ReferenceResolution = {400, 300};
        o.AddComponent<RectTransform>();
        auto& back = engine->CreateGameObject("Background", &o.transform());
        back.AddComponent<RectTransform>().Stretch();
        back.AddComponent<Image>().color = kBackdrop;
        row = &Widget(*engine, "Row", o.transform(), {0.5f, 0.5f}, {0, 0}, {300, 80});
        cache = &row->gameObject().AddComponent<RenderCache>();
        cache->Backdrop = kBackdrop;
        auto& frame = Picture(*engine, "Frame", *row, {0.5f, 0.5f}, {0, 0}, {300, 80}, Color{1, 1, 1, 1},
                              Sprite::FromSvg(kFrame, "frame"));
        frame.Type = ImageType::Sliced;
        Picture(*engine, "Bar", *row, {0, 0.5f}, {60, 0}, {80, 30}, Color{1, 0.4f, 0.8f, 0.5f});
        text = &Label(*engine, "Title", *row, {0.5f, 0.5f}, {40, 0}, {160, 40}, "Neon Tide", 24, true);
    }
};

// Renders the scene with the cache and, into a second target, with it switched off; true when
// every pixel matches.
struct Twin {
    RowScene& s;
    UIRenderer cached, plain;
    OffscreenTarget a, b;
    explicit Twin(RowScene& scene)
        : s(scene),
          a(scene.engine->GetScreen().Width(), scene.engine->GetScreen().Height()),
          b(scene.engine->GetScreen().Width(), scene.engine->GetScreen().Height()) {}
    ~Twin() {
        cached.ReleaseTextures();
        plain.ReleaseTextures();
    }
    ::testing::AssertionResult Frame() {
        cached.Render(*s.engine, a.Renderer());
        s.cache->SetEnabled(false);
        plain.Render(*s.engine, b.Renderer());
        s.cache->SetEnabled(true);
        SDL_RenderFlush(a.Renderer());
        SDL_RenderFlush(b.Renderer());
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const Color32 p = a.PixelAt(x, y), q = b.PixelAt(x, y);
                if (p.r != q.r || p.g != q.g || p.b != q.b)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") cached " << int(p.r) << "," << int(p.g) << ","
                           << int(p.b) << " drawn " << int(q.r) << "," << int(q.g) << "," << int(q.b);
            }
        return ::testing::AssertionSuccess();
    }
    std::size_t Composed() const { return cached.CacheCompositions(); }
    std::size_t Copied() const { return cached.CacheCopies(); }
};

}  // namespace

TEST(RenderCache, ComposesOnceCopiesWhileUnchangedAndDrawsAnimatedSubtreesDirectly) {
    RowScene s;
    Twin t(s);
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Composed(), 1u);
    ASSERT_TRUE(t.Frame());
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Composed(), 1u);
    EXPECT_EQ(t.Copied(), 2u);
    // Rebound: composed again at once.
    s.text->text = "Crystal Steps";
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Composed(), 2u);
    // Changing in the frames after (an animation): drawn as it is, composed once it holds still.
    for (float a : {0.2f, 0.4f, 0.6f}) {
        s.text->color.a = a;
        ASSERT_TRUE(t.Frame());
    }
    EXPECT_EQ(t.Composed(), 2u);
    EXPECT_EQ(t.Copied(), 2u);
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Composed(), 3u);
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Copied(), 3u);
}

TEST(RenderCache, MatchesDrawingAtFractionsOfAPixelAndMovesWholeWhileScrolling) {
    // A canvas scale of 1.37: every edge falls between pixels.
    RowScene s(1.37f);
    Twin t(s);
    for (float y : {0.0f, 0.3f, 10.55f}) {
        s.row->AnchoredPosition = {0.21f, y};
        t.cached.Render(*s.engine, t.a.Renderer());  // arriving
        ASSERT_TRUE(t.Frame()) << y;                 // at rest there
    }
    const std::size_t composed = t.Composed();
    // Moving every frame: copied as composed (the row moves as a whole, so drawn elements may sit
    // a pixel off meanwhile; not compared).
    for (int i = 1; i <= 4; ++i) {
        s.row->AnchoredPosition = {0.21f, 10.55f + 0.7f * static_cast<float>(i)};
        t.cached.Render(*s.engine, t.a.Renderer());
    }
    EXPECT_EQ(t.Composed(), composed);
    // At rest on another fraction of a pixel: composed again, exactly as drawn.
    ASSERT_TRUE(t.Frame());
    ASSERT_TRUE(t.Frame());
    EXPECT_EQ(t.Composed(), composed + 1);
}

TEST(RenderCache, ATranslucentBackdropOrAClipInsideDrawsAsItIs) {
    {
        RowScene s;
        s.cache->Backdrop.a = 0.5f;
        Twin t(s);
        ASSERT_TRUE(t.Frame());
        ASSERT_TRUE(t.Frame());
        EXPECT_EQ(t.Composed() + t.Copied(), 0u);
    }
    {
        RowScene s;
        s.text->gameObject().AddComponent<RectMask2D>();
        s.text->text = "A title far too long for its box";
        Twin t(s);
        ASSERT_TRUE(t.Frame());
        ASSERT_TRUE(t.Frame());
        EXPECT_EQ(t.Composed() + t.Copied(), 0u);
    }
}
