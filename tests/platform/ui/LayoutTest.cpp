/*
 * Checks the arithmetic of rectangle layout and of image fills against values worked out by hand,
 * without drawing anything. The layout tests hang children under a canvas and compare their world
 * rectangles, where y runs up, and their screen rectangles, where y runs down. The fill tests take
 * the triangle list an image returns and judge it by its total area and by sample points, so they
 * do not depend on how the shape is cut up. Screen size and canvas settings feed the layout
 * results, so they are set before a rectangle is read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::HeadlessEngine;

namespace {

// Allows a thousandth of a unit for float rounding. The checks do not stop at the first mismatch,
// so one run shows which of the four values are off.
void ExpectRect(const Rect& r, const Rect& expected) {
    EXPECT_NEAR(r.x, expected.x, 1e-3);
    EXPECT_NEAR(r.y, expected.y, 1e-3);
    EXPECT_NEAR(r.width, expected.width, 1e-3);
    EXPECT_NEAR(r.height, expected.height, 1e-3);
}

// Switches screen scaling off so that one canvas unit is exactly `scale` pixels; at the default of
// 1 the tests can read units as pixels.
Canvas& MakeCanvas(Context& ctx, float scale = 1) {
    auto& o = ctx.CreateGameObject("Canvas");
    auto& canvas = o.AddComponent<Canvas>();
    canvas.ScaleWithScreenSize = false;
    canvas.ConstantScaleFactor = scale;
    o.AddComponent<RectTransform>();
    return canvas;
}

// With equal anchors the size is the rectangle's own size; with anchors apart it is added to the
// span between them, so a negative size gives margins.
RectTransform& Child(Context& ctx, Transform& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                     Vector2 pos, Vector2 size) {
    auto& o = ctx.CreateGameObject("Child", &parent);
    auto& r = o.AddComponent<RectTransform>();
    r.SetAnchors(anchorMin, anchorMax);
    r.Pivot = pivot;
    r.AnchoredPosition = pos;
    r.SizeDelta = size;
    return r;
}

TEST(RectTransform, AnchorsPivotPositionAndSize) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(1000, 500);
    Canvas& canvas = MakeCanvas(*engine);
    Transform& root = canvas.transform();
    struct Case {
        const char* name;
        Vector2 aMin, aMax, pivot, pos, size;
        Rect world;
    };
    // Worked on a 1000 x 500 canvas. Centred: the anchor (500, 250) plus (50, -20) puts the pivot
    // at (550, 230), and half of 200 x 100 back from there is (450, 180). Right half: the anchors
    // span 500 units, the pivot sits at 1000 - 10 = 990 on the right edge, so x is 490.
    const Case cases[] = {
        {"centred with offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {50, -20},
         {200, 100},
         {450, 180, 200, 100}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 980, 480}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {10, 440, 100, 50}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 40}, {0, 5, 1000, 40}},
        {"right half, pivot right", {0.5f, 0}, {1, 1}, {1, 0.5f}, {-10, 0}, {0, 0}, {490, 0, 500, 500}},
    };
    for (const Case& c : cases) {
        // The expectations fail inside ExpectRect, which all cases share, so the trace is what
        // tells the failing case.
        SCOPED_TRACE(c.name);
        RectTransform& r = Child(*engine, root, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        ExpectRect(r.WorldRect(), c.world);
        // Screen pixels run down from the top.
        ExpectRect(r.ScreenRect(), {c.world.x, 500 - c.world.YMax(), c.world.width, c.world.height});
    }
}

TEST(RectTransform, ParentScaleAndCanvasScaling) {
    HeadlessEngine engine;
    engine->GetScreen().SetSize(1000, 500);
    Canvas& canvas = MakeCanvas(*engine);
    RectTransform& parent =
        Child(*engine, canvas.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    // The scale works about the pivot: 200 x 100 around (500, 250) becomes 400 x 200 from (300,
    // 150). The child inherits it, so its 50 units cover 100 and end at the parent's top-right
    // corner (700, 350).
    parent.transform().SetLocalScale({2, 2, 1});
    RectTransform& corner = Child(*engine, parent.transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    ExpectRect(parent.WorldRect(), {300, 150, 400, 200});
    ExpectRect(corner.WorldRect(), {600, 250, 100, 100});
    ExpectRect(corner.ScreenRect(), {600, 150, 100, 100});

    // A 1080 x 1920 design on a 540 x 960 screen: half size, the same canvas units.
    engine->GetScreen().SetSize(540, 960);
    // 540 / 1080 and 960 / 1920 both give 0.5, so the balance between width and height cannot
    // affect this result.
    canvas.ScaleWithScreenSize = true;
    canvas.ReferenceResolution = {1080, 1920};
    EXPECT_NEAR(canvas.ScaleFactor(), 0.5f, 1e-5);
    EXPECT_NEAR(canvas.Size().x, 1080, 1e-2);
    EXPECT_NEAR(canvas.Size().y, 1920, 1e-2);
    RectTransform& full = Child(*engine, canvas.transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    ExpectRect(full.ScreenRect(), {0, 0, 540, 960});
    // Matching height on a wider screen scales by the height alone.
    engine->GetScreen().SetSize(2000, 960);
    // The width ratio is now 2000 / 1080, about 1.85, so a result of 0.5 can only come from the
    // height.
    canvas.MatchWidthOrHeight = 1;
    EXPECT_NEAR(canvas.ScaleFactor(), 0.5f, 1e-5);
}

// Area of the triangles and whether a point (in rect units) is covered.
double Area(const std::vector<FillVertex>& t) {
    double a = 0;
    // Adding to i rather than subtracting from the unsigned size keeps an empty list from wrapping
    // around.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector2 p = t[i].position, q = t[i + 1].position, r = t[i + 2].position;
        // Half the cross product of two edges; the absolute value makes the winding irrelevant.
        // Overlapping triangles count twice, so a matching total also speaks against overlaps.
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}
// A point is inside when it does not lie on different sides of the three edges, whichever way the
// triangle winds. Points on an edge count as covered, so samples meant to be outside must keep
// clear of the border.
bool Covers(const std::vector<FillVertex>& t, Vector2 pt) {
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector2 p = t[i].position, q = t[i + 1].position, r = t[i + 2].position;
        auto side = [&](Vector2 a, Vector2 b) {
            return (b.x - a.x) * (pt.y - a.y) - (b.y - a.y) * (pt.x - a.x);
        };
        float d1 = side(p, q), d2 = side(q, r), d3 = side(r, p);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(ImageFill, HorizontalAndVerticalFillCoverTheirShare) {
    HeadlessEngine engine;
    auto& img = engine->CreateGameObject("Bar").AddComponent<Image>();
    const Rect rect{10, 20, 200, 50};
    img.Type = ImageType::Filled;
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Vector2 inside, outside;
    };
    // The rectangle spans x 10..210 and y 20..70. A quarter from origin 0 covers x 10..60, so 20
    // is in and 70 is out; from origin 1 it covers 160..210. Half the height splits at y 45.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, {20, 40}, {70, 40}},
        {FillMethod::Horizontal, 1, 0.25f, {200, 40}, {150, 40}},
        {FillMethod::Vertical, 0, 0.5f, {100, 25}, {100, 60}},
        {FillMethod::Vertical, 1, 0.5f, {100, 60}, {100, 25}},
    };
    for (const Case& c : cases) {
        img.Method = c.method;
        img.Origin = c.origin;
        img.SetFillAmount(c.amount);
        auto t = img.FillTriangles(rect);
        EXPECT_NEAR(Area(t), c.amount * rect.width * rect.height, 1e-2);
        EXPECT_TRUE(Covers(t, c.inside));
        EXPECT_FALSE(Covers(t, c.outside));
    }
    // Amounts outside 0..1 are clamped when set, and an amount of zero gives no triangles at all
    // rather than flat ones.
    img.SetFillAmount(-3);
    EXPECT_EQ(img.GetFillAmount(), 0);
    EXPECT_TRUE(img.FillTriangles(rect).empty());
    img.SetFillAmount(7);
    EXPECT_EQ(img.GetFillAmount(), 1);
    EXPECT_NEAR(Area(img.FillTriangles(rect)), rect.width * rect.height, 1e-2);
    img.Type = ImageType::Simple;
    img.SetFillAmount(0.1f);  // simple images ignore the fill
    EXPECT_NEAR(Area(img.FillTriangles(rect)), rect.width * rect.height, 1e-2);
}

TEST(ImageFill, RadialFillSweepsFromItsOriginInItsDirection) {
    HeadlessEngine engine;
    auto& img = engine->CreateGameObject("Ring").AddComponent<Image>();
    img.Type = ImageType::Filled;
    img.Method = FillMethod::Radial360;
    const Rect square{0, 0, 100, 100};
    // By eighths of the turn the covered share equals the fill amount.
    for (float f : {0.125f, 0.25f, 0.5f, 0.625f, 0.875f, 1.0f}) {
        img.SetFillAmount(f);
        // Holds only at eighths: each 45 degree slice of the square is a triangle of 50 x 50 / 2 =
        // 1250, an eighth of 10000. In between, share and angle differ: a tenth of a turn covers
        // about 908, not 1000.
        EXPECT_NEAR(Area(img.FillTriangles(square)), f * 10000, 1) << f;
    }
    img.SetFillAmount(0.25f);
    img.Origin = 0;  // bottom, clockwise on screen: through the bottom-left corner to the left
    img.Clockwise = true;
    EXPECT_TRUE(Covers(img.FillTriangles(square), {10, 10}));
    EXPECT_FALSE(Covers(img.FillTriangles(square), {90, 10}));
    // Reversing the direction mirrors the quarter about the vertical centre line, so the two
    // sample points swap roles.
    img.Clockwise = false;
    EXPECT_TRUE(Covers(img.FillTriangles(square), {90, 10}));
    EXPECT_FALSE(Covers(img.FillTriangles(square), {10, 10}));
    img.Origin = 2;  // top, clockwise: through the top-right corner
    img.Clockwise = true;
    EXPECT_TRUE(Covers(img.FillTriangles(square), {90, 90}));
    EXPECT_FALSE(Covers(img.FillTriangles(square), {10, 90}));
    img.SetFillAmount(0);
    EXPECT_TRUE(img.FillTriangles(square).empty());
}

}  // namespace
