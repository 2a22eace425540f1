/*
 * Checks the conversions between RGB, HSV and 8-bit colours. Hue is a fraction of the full circle,
 * so 1 means the same as 0. Known colours pin the formula down, round trips show that both
 * directions agree, and the last test covers values outside 0 to 1.
 */
#include <gtest/gtest.h>

#include "platform/engine/ColorConversion.hpp"

using namespace Engine;

namespace {

void ExpectColorNear(Color a, Color b, float eps = 1e-5f) {
    EXPECT_NEAR(a.r, b.r, eps);
    EXPECT_NEAR(a.g, b.g, eps);
    EXPECT_NEAR(a.b, b.b, eps);
    EXPECT_NEAR(a.a, b.a, eps);
}

struct HsvCase {
    float h, s, v;
    Color rgb;
};

TEST(ColorConversion, HsvToRgbKnownColours) {
    // The pure hues lie one sixth apart. With no saturation or no value the hue is irrelevant. In
    // the last case the lowest channel is 0.8 * (1 - 0.5) = 0.4.
    const HsvCase cases[] = {
        {0, 1, 1, {1, 0, 0, 1}},        {1.0f / 6, 1, 1, {1, 1, 0, 1}},
        {1.0f / 3, 1, 1, {0, 1, 0, 1}}, {0.5f, 1, 1, {0, 1, 1, 1}},
        {2.0f / 3, 1, 1, {0, 0, 1, 1}}, {5.0f / 6, 1, 1, {1, 0, 1, 1}},
        {1, 1, 1, {1, 0, 0, 1}},        {0.25f, 0, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
        {0.7f, 1, 0, {0, 0, 0, 1}},     {0.5f, 0.5f, 0.8f, {0.4f, 0.8f, 0.8f, 1}},
    };
    for (const HsvCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "h=" << c.h << " s=" << c.s << " v=" << c.v);
        ExpectColorNear(HSVToRGB(c.h, c.s, c.v), c.rgb);
    }
}

TEST(ColorConversion, RoundTripsKeepColourAndGiveOpaqueResult) {
    const Color colours[] = {
        {1, 0, 0, 0.2f}, {0.2f, 0.4f, 0.6f, 1}, {0.9f, 0.1f, 0.5f, 0},   {0.3f, 0.3f, 0.3f, 1},
        {0, 0, 0, 1},    {1, 1, 1, 1},          {0.05f, 0.9f, 0.02f, 1}, {0.6f, 0.2f, 0.9f, 0.5f}};
    for (const Color& c : colours) {
        // -1 lies outside the valid ranges, so an output left unwritten fails the checks below.
        float h = -1, s = -1, v = -1;
        RGBToHSV(c, h, s, v);
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 1.0f);
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 1.0f);
        // HSV carries no alpha, so the way back gives 1 whatever c.a was.
        ExpectColorNear(HSVToRGB(h, s, v), {c.r, c.g, c.b, 1});
    }
    // And the other way round, over a grid of the hue circle.
    for (int i = 0; i < 36; ++i) {
        // Saturation and value stay above zero, because a grey or black colour would lose its hue.
        float h0 = static_cast<float>(i) / 36, s0 = 0.75f, v0 = 0.6f;
        float h, s, v;
        RGBToHSV(HSVToRGB(h0, s0, v0), h, s, v);
        EXPECT_NEAR(h, h0, 1e-5f);
        EXPECT_NEAR(s, s0, 1e-5f);
        EXPECT_NEAR(v, v0, 1e-5f);
    }
}

TEST(ColorConversion, OutOfRangeInputsWrapOrClamp) {
    ExpectColorNear(HSVToRGB(1.25f, 1, 1), HSVToRGB(0.25f, 1, 1));
    ExpectColorNear(HSVToRGB(-0.25f, 1, 1), HSVToRGB(0.75f, 1, 1));
    ExpectColorNear(HSVToRGB(0.1f, 2, 3), HSVToRGB(0.1f, 1, 1));
    float h, s, v;
    // Channels are clamped first, giving pure red (1, 0, 0). Unclamped, the value would be 2 and
    // the saturation 1.5.
    RGBToHSV({2, -1, 0, 1}, h, s, v);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
    // 0.5 * 255 = 127.5 is rounded up to 128; the outer values are clamped to 255 and 0.
    EXPECT_EQ(ToColor32({1.5f, 0.5f, -1, 1}), (Color32{255, 128, 0, 255}));
}

}  // namespace
