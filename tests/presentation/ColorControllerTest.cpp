/*
 * Checks how a controller recolours a list of materials: a start hue drawn at Init, a drift of hue
 * and saturation per frame, and a return to the start when it is disabled. Colours are compared as
 * hue, saturation and value, because the rules are stated in those terms while materials hold RGB.
 * Most cases use a rig with two materials that are written through different properties. Init has
 * to come before any drift, and the cases follow that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Log.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/PresentationFixture.hpp"

using namespace Lumenrun;
using Engine::Color;
using TestSupport::HeadlessEngine;

namespace {

// Each part runs from 0 to 1; tests multiply the hue by 360 where they speak of degrees.
struct Hsv {
    float h = 0, s = 0, v = 0;
};
Hsv ToHsv(Color c) {
    Hsv out;
    Engine::RGBToHSV(c, out.h, out.s, out.v);
    return out;
}

// A controller over two materials: one on "_Color", one on "_EmissionColor".
struct Rig {
    // The object stays hidden until both records are in the list, so the controller wakes with its
    // materials in place.
    explicit Rig(Engine::Context& context) {
        auto& object = PresentationTest::Hidden(context, "GameController");
        controller = &object.AddComponent<ColorController>();
        // The material starts white while its record carries a saturated colour, so the saturation
        // and value seen after Init can only come from the record.
        tile = Engine::Material::Create("Tile", {1, 1, 1, 1});
        glow = Engine::Material::Create("Glow", {1, 1, 1, 1});
        controller->Materials.push_back(
            {tile, Engine::Material::ColorProperty, Engine::HSVToRGB(0.5f, 0.8f, 0.9f), {}});
        controller->Materials.push_back(
            {glow, Engine::Material::EmissionProperty, Engine::HSVToRGB(0.1f, 0.6f, 0.5f), {}});
        object.SetActive(true);
    }
    ColorController* controller = nullptr;
    std::shared_ptr<Engine::Material> tile, glow;
};

TEST(ColorController, InitPicksAHueInTheSongsRangeAndKeepsSaturationAndValue) {
    struct Case {
        // Both limits are inclusive. 100 to 200 draws from 101 up to but not including 199, so at
        // most 198. 320 to 50 gives the bounds 321 and 49, and the result lies in 50 to 321. With
        // 10 to 12 both bounds are 11.
        int32_t startH, endH, lowest, highest;
    };
    // The integer range takes its bounds the other way round when start + 1 > end - 1.
    const Case cases[] = {{100, 200, 101, 198}, {320, 50, 50, 321}, {10, 12, 11, 11}};
    for (const Case& c : cases) {
        // The hue is drawn at random, so several seeds are tried against the same limits.
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            HeadlessEngine engine(0.25, seed);
            Engine::LogCapture log(true);
            Rig rig(*engine);
            rig.controller->Init(c.startH, c.endH);
            EXPECT_EQ(rig.controller->Direction(), 1);
            // Init writes one Info line, and the test learns the drawn hue from it.
            ASSERT_EQ(log.Texts(Engine::LogLevel::Info).size(), 1u);
            const std::string line = log.Texts(Engine::LogLevel::Info)[0];
            ASSERT_EQ(line.rfind("cur hue ", 0), 0u) << line;
            // The prefix is 8 characters long, so the number starts at index 8.
            const int h0 = std::stoi(line.substr(8));
            EXPECT_GE(h0, c.lowest);
            EXPECT_LE(h0, c.highest);

            const Hsv tile = ToHsv(rig.tile->MainColor());
            EXPECT_NEAR(tile.h * 360, h0 % 360, 0.05);
            EXPECT_NEAR(tile.s, 0.8f, 1e-5);
            EXPECT_NEAR(tile.v, 0.9f, 1e-5);
            const Hsv glow = ToHsv(rig.glow->Emission());
            EXPECT_NEAR(glow.h * 360, h0 % 360, 0.05);
            EXPECT_NEAR(glow.s, 0.6f, 1e-5);
            EXPECT_EQ(rig.controller->Materials[0].CurrentColor, rig.tile->MainColor());
            // The start colour is kept beside the current one because disabling the controller
            // goes back to it.
            EXPECT_EQ(rig.controller->Materials[0].StartColor, rig.tile->MainColor());
        }
    }
}

TEST(ColorController, HueWrapsToZeroDroppingTheOverflow) {
    HeadlessEngine engine;
    Rig rig(*engine);
    rig.controller->Init(100, 200);
    rig.controller->ColorSpeed = 0.1f;
    ColorizeMaterial& m = rig.controller->Materials[0];

    struct Case {
        float from, expected;
    };
    // Each step adds speed 0.1 x 0.1 s = 0.01. 0.995 would become 1.005 and goes to 0, not to
    // 0.005, while 0.9899 ends at 0.9999, just short of the wrap.
    const Case cases[] = {{0.5f, 0.51f}, {0.995f, 0.0f}, {0.9899f, 0.9999f}};
    for (const Case& c : cases) {
        // The step works from the record's current colour, so writing it here sets the hue it
        // starts from.
        m.CurrentColor = Engine::HSVToRGB(c.from, 0.8f, 0.9f);
        rig.controller->StepColor(m, 0.1f);  // + 0.01
        EXPECT_NEAR(ToHsv(m.CurrentColor).h, c.expected, 1e-4) << c.from;
        EXPECT_EQ(rig.tile->MainColor(), m.CurrentColor);
        // CurH is in whole degrees with the fraction cut off: 0.51 x 360 = 183.6 gives 183.
        EXPECT_EQ(rig.controller->CurH(), static_cast<int32_t>(c.expected * 360.0f));
    }
}

TEST(ColorController, SaturationStaysBetweenMinSAndOneAndValueNeverChanges) {
    HeadlessEngine engine(0.25);
    Rig rig(*engine);
    rig.controller->Init(100, 200);
    rig.controller->ColorSpeed = 0.01f;
    struct Case {
        bool perfect;
        float bound;
    };
    // The flag goes off, on and off again, so saturation is seen falling to its floor, rising to 1
    // and coming back down.
    for (const Case& c : {Case{false, 0.75f}, Case{true, 1.0f}, Case{false, 0.75f}}) {
        rig.controller->IsPerfect = c.perfect;
        for (int frame = 0; frame < 8; ++frame) {
            engine.Step();
            for (const ColorizeMaterial& m : rig.controller->Materials) {
                const Hsv hsv = ToHsv(m.CurrentColor);
                // The glow starts at 0.6, below the floor, and must already be lifted to 0.75
                // after the first frame.
                EXPECT_GE(hsv.s, 0.75f - 1e-5f);
                EXPECT_LE(hsv.s, 1.0f);
            }
            EXPECT_NEAR(ToHsv(rig.tile->MainColor()).v, 0.9f, 1e-5);
            EXPECT_NEAR(ToHsv(rig.glow->Emission()).v, 0.5f, 1e-5);
        }
        // 0.25 s per frame at 1 per second: a bound is reached within the eight frames.
        EXPECT_NEAR(ToHsv(rig.tile->MainColor()).s, c.bound, 1e-5) << c.perfect;
        EXPECT_NEAR(ToHsv(rig.glow->Emission()).s, c.bound, 1e-5) << c.perfect;
    }
}

TEST(ColorController, NoDriftBeforeInitAndDisablingRestoresTheStartHue) {
    HeadlessEngine engine(0.25);
    Rig rig(*engine);
    // A colour written by hand would be overwritten if the controller drifted before Init.
    rig.tile->SetColor(Engine::Material::ColorProperty, {0.2f, 0.3f, 0.4f, 1});
    engine.Step(4);
    EXPECT_EQ(rig.tile->MainColor(), (Color{0.2f, 0.3f, 0.4f, 1}));

    rig.controller->Init(200, 260);
    rig.controller->ColorSpeed = 0.05f;
    rig.controller->IsPerfect = true;
    engine.Step(6);
    // Six frames of 0.25 s at 0.05 per second turn the hue by 0.075, or 27 degrees. The draw is at
    // least 201, so the hue is then at 228 or more.
    EXPECT_GT(std::abs(ToHsv(rig.tile->MainColor()).h * 360 - 200), 5);

    rig.controller->SetEnabled(false);
    const Hsv tile = ToHsv(rig.tile->MainColor());
    // The hue returns to 200, the start given to Init, and not to the drawn hue, which is 201 or
    // higher.
    EXPECT_NEAR(tile.h * 360, 200, 0.05);
    EXPECT_NEAR(tile.s, 0.8f, 1e-5) << "the start colour's saturation, not the drifted one";
    EXPECT_NEAR(tile.v, 0.9f, 1e-5);
    EXPECT_NEAR(ToHsv(rig.glow->Emission()).h * 360, 200, 0.05);
    const Color restored = rig.tile->MainColor();
    engine.Step(4);
    EXPECT_EQ(rig.tile->MainColor(), restored) << "a disabled controller does not drift";
}

TEST(ColorController, ARecordWithoutAMaterialIsLoggedAndSkipped) {
    HeadlessEngine engine(0.25);
    Engine::LogCapture log(true);
    auto& object = PresentationTest::Hidden(*engine, "GameController");
    auto& controller = object.AddComponent<ColorController>();
    auto tile = Engine::Material::Create("Tile", {1, 0, 0, 1});
    // The empty record comes first, so the good one after it shows that the loop goes on past it.
    controller.Materials.push_back({nullptr, Engine::Material::ColorProperty, {1, 0, 0, 1}, {}});
    controller.Materials.push_back({tile, Engine::Material::ColorProperty, {1, 0, 0, 1}, {}});
    object.SetActive(true);
    // The error is already there after waking, before Init is called.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "material 0 has no Material"));
    controller.Init(100, 200);
    engine.Step(3);
    controller.SetEnabled(false);
    // Reaching hue 100 shows that Init, the drift and the return on disabling still served the
    // second record.
    EXPECT_NEAR(ToHsv(tile->MainColor()).h * 360, 100, 0.05);
}

}  // namespace
