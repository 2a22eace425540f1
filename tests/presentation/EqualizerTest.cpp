/*
 * Checks the bar equalizers, a straight row and a ring, against songs made of computed samples. A
 * helper builds an equalizer on a hidden object, fills in its settings and then shows it, which is
 * when it checks them and makes its bars. From there a test gives it an audio source, steps the
 * engine and reads the bars' heights from their vertical scale. The cases cover layout, the moving
 * height limit, the smoothing formula, lower render quality and refused settings, much of it
 * shared by both kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/Log.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderQuality.hpp"
#include "presentation/EqualizerScript.hpp"
#include "presentation/EqualizerStandart.hpp"
#include "presentation/PresentationFixture.hpp"

using namespace Lumenrun;
using namespace PresentationTest;
using Engine::Vector3;
using TestSupport::HeadlessEngine;

namespace {

// A power of two is exact in floating point, so 16 frames add up to exactly half a second.
constexpr double kFrame = 1.0 / 32;
constexpr float kPi = 3.14159265358979f;

std::shared_ptr<Engine::Material> BarMaterial() {
    return Engine::Material::Create("Bar", {0.2f, 0.6f, 1.0f, 1});
}

// Without an argument each call makes a new material; the ring test passes its own so that it can
// compare it later.
Engine::Template BarTemplate(const std::shared_ptr<Engine::Material>& material = BarMaterial()) {
    // The box has side 1, so a bar's scale is also its size. The template holds the mesh by shared
    // pointer, and its copies use the same one.
    auto mesh = Engine::Mesh::Box({1, 1, 1});
    return Engine::Template("Bar", [mesh, material](Engine::GameObject& root) {
        root.AddComponent<Engine::MeshRenderer>(mesh, material);
    });
}

// An equalizer set up on a hidden object, then shown (its bars are made when it wakes).
template <class T>
T& MakeEqualizer(Engine::Context& context, int32_t columns, const std::function<void(T&)>& configure = {}) {
    // Hidden until the end, because the settings must be complete when the equalizer wakes.
    auto& object = Hidden(context, "Equalizer");
    T& eq = object.template AddComponent<T>();
    eq.ColumnCount = columns;
    eq.ColumnPrefab = BarTemplate();
    // Runs after the defaults, so a test can override them, even by taking the prefab away again.
    if (configure) configure(eq);
    object.SetActive(true);
    return eq;
}

// A sine at the centre of spectrum bin `bin` of a 64-bin read (128-sample window).
std::vector<float> ToneAtBin(int bin, float amplitude = 0.8f) {
    // The wave makes exactly `bin` full turns in 128 samples, so a window holds whole cycles and
    // the tone stays centred on that bin.
    return Samples(
        [=](int i) { return amplitude * std::sin(2 * kPi * static_cast<float>(bin) * i / 128.0f); });
}

std::vector<float> Heights(const SpectrumEqualizer& eq) {
    std::vector<float> out;
    for (const Engine::Transform* column : eq.Columns()) out.push_back(column->LocalScale().y);
    return out;
}

TEST(EqualizerStandart, RowLayout) {
    HeadlessEngine engine(kFrame);
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 4, [](EqualizerStandart& e) {
        e.BaseSize = 8;
        e.MinHeight = 0.25f;
    });
    ASSERT_TRUE(eq.IsConfigured());
    ASSERT_EQ(eq.Columns().size(), 4u);
    // A base of 8 shared by 4 columns gives a step of 2, and a bar fills nine tenths of it.
    EXPECT_FLOAT_EQ(eq.StepX(), 2);
    EXPECT_FLOAT_EQ(eq.ScaleX(), 1.8f);
    for (int i = 0; i < 4; ++i) {
        const Engine::Transform& column = *eq.Columns()[static_cast<size_t>(i)];
        EXPECT_EQ(column.Parent(), &eq.transform());
        // The row starts half the base left of the origin, which puts the bars at -4, -2, 0 and 2.
        EXPECT_EQ(column.LocalPosition(), (Vector3{static_cast<float>(i) * 2 - 4, 0, 0}));
        EXPECT_EQ(column.LocalScale(), (Vector3{1.8f, 0.25f, 1.8f}));
    }
    // The sample count follows VisualizerSimples and not the number of columns.
    EXPECT_EQ(eq.Samples().size(), 64u);
}

TEST(EqualizerStandart, DrawsNothingBeforeItHasAPlayer) {
    HeadlessEngine engine(kFrame);
    auto& song = Player(*engine, ToneAtBin(10));
    auto& eq =
        MakeEqualizer<EqualizerStandart>(*engine, 16, [](EqualizerStandart& e) { e.MinHeight = 0.5f; });
    // The flag is set before there is a source, so the limit would rise here if it did not wait
    // for one.
    eq.IsPerfect = true;
    engine.Step(16);
    EXPECT_FALSE(eq.HasAudioSource());
    EXPECT_FLOAT_EQ(eq.CurHeight, 2);  // the limit does not move either
    for (float h : Heights(eq)) EXPECT_FLOAT_EQ(h, 0.5f);

    eq.SetAudioSource(&song);
    engine.Step(16);  // half a second, perfect: the limit rises by 2.5
    // The limit starts at 2 and gains 5 per second, so half a second brings 2 + 2.5.
    EXPECT_NEAR(eq.CurHeight, 4.5f, 1e-4);
    const std::vector<float> h = Heights(eq);
    for (size_t i = 0; i < h.size(); ++i) {
        // The row shows the bins in order, one per bar, so a tone in bin 10 stands at bar 10.
        if (i == 10) {
            EXPECT_NEAR(h[i], eq.CurHeight, 1e-4) << "the tone's bar reaches the limit";
        } else {
            EXPECT_LT(h[i], 1.0f) << "bar " << i;
        }
    }
}

TEST(EqualizerStandart, EqualSamplesShowEveryBarAtMinHeight) {
    // One impulse in every 128 samples: each 128-sample spectrum window is flat, the same
    // non-zero value in every bin.
    HeadlessEngine engine(kFrame);
    auto& song = Player(*engine, Samples([](int i) { return i % 128 == 0 ? 1.0f : 0.0f; }));
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 32, [](EqualizerStandart& e) {
        e.MinHeight = 0.5f;
        e.MaxHeightMin = 30;  // tall limit: any value left over would show
    });
    eq.SetAudioSource(&song);
    engine.Step(8);
    // Reads the spectrum directly to make sure the signal is what the case needs. Silence would
    // leave the bars at MinHeight as well and prove nothing.
    std::vector<float> raw(64);
    song.Player().GetSpectrumData(raw, 0, Engine::FFTWindow::Rectangular);
    // A single sample of 1 in a window of 128 spreads evenly, which gives 1 / 128, about 0.0078,
    // in each bin.
    EXPECT_NEAR(raw[5], 1.0f / 128, 1e-5) << "the samples are not the impulse's";
    EXPECT_NEAR(raw[5], raw[20], 1e-6) << "the samples are not equal";
    // No bin stands out from the others, so the bars stay down even though the signal is not
    // silent.
    for (float h : Heights(eq)) EXPECT_NEAR(h, 0.5f, 1e-3);
}

TEST(SpectrumEqualizer, ALowerQualityShowsEveryNthBarAndAllAgainAtFull) {
    HeadlessEngine engine(kFrame);
    auto& song = Player(*engine, ToneAtBin(3));
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 8);
    eq.SetAudioSource(&song);
    auto shown = [&eq] {
        std::vector<bool> out;
        for (const Engine::Transform* column : eq.Columns()) out.push_back(column->gameObject().ActiveSelf());
        return out;
    };
    engine.Step(2);
    EXPECT_EQ(shown(), std::vector<bool>(8, true));
    // The service is created here; until then the equalizer shows all its bars. A step of 4 over 8
    // bars leaves numbers 0 and 4.
    engine->Services().GetOrCreate<Engine::RenderQuality>().EqualizerBarStep = 4;
    engine.Step(2);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, true, false, false, false}));
    // The setting is picked up while running, and hidden bars have to come back without a new
    // setup.
    engine->Services().Get<Engine::RenderQuality>().EqualizerBarStep = 1;
    engine.Step(2);
    EXPECT_EQ(shown(), std::vector<bool>(8, true));
}

TEST(SpectrumEqualizer, HeightLimitFollowsThePerfectFlagWithinItsBounds) {
    HeadlessEngine engine(0.25);
    auto& song = Player(*engine, ToneAtBin(3));
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 8);
    eq.SetAudioSource(&song);
    eq.IsPerfect = true;
    // Four frames of 0.25 s are one second, so the limit goes from 2 to 7.
    engine.Step(4);  // +5 per second
    EXPECT_FLOAT_EQ(eq.CurHeight, 7);
    // Ten more seconds would lead to 57, but the limit stops at 30.
    engine.Step(40);
    EXPECT_FLOAT_EQ(eq.CurHeight, 30);
    for (float h : Heights(eq)) EXPECT_LE(h, 30);
    eq.IsPerfect = false;
    // Half a second takes off 2.5. The 40 frames after it would go far below the start and stop at
    // 2.
    engine.Step(2);
    EXPECT_FLOAT_EQ(eq.CurHeight, 27.5f);
    engine.Step(40);
    EXPECT_FLOAT_EQ(eq.CurHeight, 2);
    for (float h : Heights(eq)) EXPECT_LE(h, 2);
}

TEST(SpectrumEqualizer, HeightStepLerpsBySensitivityAndStaysWithinBounds) {
    HeadlessEngine engine(kFrame);
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 4, [](EqualizerStandart& e) {
        e.MinHeight = 1;
        e.UpdateSentivity = 1;  // half way per frame
    });
    struct Case {
        // The inputs are the bar's present height, its sample value and the height limit.
        float current, value, limit, expected;
    };
    // The height first moves toward the target, is then raised to MinHeight and last cut to the
    // limit. In the final row the target is 2, half way from 3 is 2.5, and the cut gives 0.5;
    // raising last would give 1.
    const Case cases[] = {
        {1, 0.1f, 5, 2},        // target 1 + 0.1 x 4 x 5 = 3, half way from 1
        {1, 1, 5, 5},           // target 21, half way 11, limited to 5
        {4, 0, 5, 2.5f},        // target 1, half way from 4
        {0, 0, 5, 1},           // raised to MinHeight
        {3, 0.5f, 0.5f, 0.5f},  // a limit below MinHeight wins
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(eq.ColumnHeight(c.current, c.value, c.limit), c.expected)
            << c.current << " " << c.value << " " << c.limit;
    eq.UpdateSentivity = 10;  // the factor is clamped to 1: straight to the target
    // The target is 1 + 0.1 x 4 x 5 = 3. A factor of 5 in place of 1 would overshoot from 4 to -1.
    EXPECT_FLOAT_EQ(eq.ColumnHeight(4, 0.1f, 5), 3);
}

TEST(SpectrumEqualizer, ConfigurationErrorsAreLoggedAndTheEqualizerSkipped) {
    struct Case {
        int32_t columns;
        int32_t simples;
        bool prefab;
        const char* message;
    };
    // A bar needs a bin of its own, so the column count runs from 1 to VisualizerSimples. That
    // number must be a power of two and at least 64, which is why 32 is refused as well as 100.
    const Case cases[] = {
        {0, 64, true, "ColumnCount 0 is outside 1 .. VisualizerSimples (64)"},
        {-3, 64, true, "ColumnCount -3 is outside"},
        {65, 64, true, "ColumnCount 65 is outside 1 .. VisualizerSimples (64)"},
        {16, 100, true, "VisualizerSimples 100 is not a power of two"},
        {16, 32, true, "VisualizerSimples 32 is not a power of two from 64"},
        {16, 64, false, "no ColumnPrefab"},
    };
    for (const Case& c : cases) {
        // Both kinds must refuse the same settings, so each case runs once as a row and once as a
        // ring.
        for (bool ring : {false, true}) {
            HeadlessEngine engine(kFrame);
            Engine::LogCapture log(true);
            auto& song = Player(*engine, ToneAtBin(3));
            // Takes the common base class, so the same lambda configures either kind.
            auto configure = [&](SpectrumEqualizer& e) {
                e.VisualizerSimples = c.simples;
                if (!c.prefab) e.ColumnPrefab = {};
            };
            SpectrumEqualizer* eq = nullptr;
            if (ring)
                eq = &MakeEqualizer<EqualizerScript>(*engine, c.columns, configure);
            else
                eq = &MakeEqualizer<EqualizerStandart>(*engine, c.columns, configure);
            // A source is present, so the missing bars come from the refused settings and not from
            // silence.
            eq->SetAudioSource(&song);
            engine.Step(4);
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, c.message)) << c.message;
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, ring ? "EqualizerScript \"Equalizer\""
                                                                   : "EqualizerStandart \"Equalizer\""));
            EXPECT_FALSE(eq->IsConfigured());
            EXPECT_TRUE(eq->Columns().empty());
            // Nothing half built may stay behind under the equalizer.
            EXPECT_EQ(eq->transform().ChildCount(), 0u);
            EXPECT_FLOAT_EQ(eq->CurHeight, 2);
        }
    }
    // The largest column count is allowed.
    HeadlessEngine engine(kFrame);
    Engine::LogCapture log(true);
    // 64 columns equal the default number of bins, the upper end of the range.
    auto& eq = MakeEqualizer<EqualizerStandart>(*engine, 64);
    EXPECT_TRUE(eq.IsConfigured());
    EXPECT_EQ(eq.Columns().size(), 64u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST(EqualizerScript, RingRunsClockwiseFromTheTopAndFadesTowardTheBottom) {
    HeadlessEngine engine(kFrame);
    Engine::LogCapture log(true);
    auto& centre = engine->CreateGameObject("Centre");
    // The centre lies away from the origin, so a ring built around the wrong point would show.
    centre.transform().SetPosition({1, 2, 3});
    auto material = BarMaterial();
    auto& eq = MakeEqualizer<EqualizerScript>(*engine, 8, [&](EqualizerScript& e) {
        e.circleRadius = 2;
        e.ColumnParent = &centre.transform();
        e.ColumnPrefab = BarTemplate(material);
    });
    ASSERT_EQ(eq.Columns().size(), 8u);
    // 360 degrees shared by 8 bars.
    EXPECT_FLOAT_EQ(eq.RotationAngle(), 45);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "changing color 2"));

    // Positions on the circle come from rounded trigonometry, so they are compared by distance and
    // not exactly.
    auto near = [](Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-4f; };
    const Engine::Transform& top = *eq.Columns()[0];
    const Engine::Transform& right = *eq.Columns()[2];
    const Engine::Transform& bottom = *eq.Columns()[4];
    EXPECT_EQ(top.Parent(), &centre.transform());
    EXPECT_TRUE(near(top.Position(), {1, 4, 3}));
    // Bar 2 is two steps of 45 degrees clockwise from the top, so it lies 2 units to the right of
    // the centre at (1, 2, 3).
    EXPECT_TRUE(near(right.Position(), {3, 2, 3}));
    EXPECT_TRUE(near(bottom.Position(), {1, 0, 3}));
    // Each bar points away from the centre.
    EXPECT_TRUE(near(top.Rotation() * Vector3::Up(), {0, 1, 0}));
    EXPECT_TRUE(near(right.Rotation() * Vector3::Up(), {1, 0, 0}));
    EXPECT_TRUE(near(eq.Columns()[1]->Rotation() * Vector3::Up(), Vector3{1, 1, 0} / std::sqrt(2.0f)));

    // Bars 4 +- i get alpha i / 4; bar 0 keeps the template's material.
    auto colour = [&](size_t i) {
        return eq.Columns()[i]->gameObject().GetComponent<Engine::MeshRenderer>()->material->MainColor();
    };
    // Bar 3 is one away from the bottom and gets 1 / 4, bar 4 gets 0, and bar 0 is four away and
    // gets 1.
    const float expected[8] = {1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(colour(i).a, expected[i]) << "bar " << i;
        EXPECT_FLOAT_EQ(colour(i).b, 1.0f);
    }
    EXPECT_EQ(eq.Columns()[0]->gameObject().GetComponent<Engine::MeshRenderer>()->material, material);
    // Bars 3 and 5 have the same alpha but each holds a material of its own.
    EXPECT_NE(eq.Columns()[3]->gameObject().GetComponent<Engine::MeshRenderer>()->material,
              eq.Columns()[5]->gameObject().GetComponent<Engine::MeshRenderer>()->material);
    EXPECT_EQ(material->MainColor().a, 1) << "the shared template material is not faded";
}

TEST(EqualizerScript, ShufflesTheSpectrumOverTheBars) {
    // A tone in bin 3 only: the ring shows one tall bar, on a different bar from frame to frame.
    HeadlessEngine engine(kFrame);
    auto& song = Player(*engine, ToneAtBin(3));
    auto& eq = MakeEqualizer<EqualizerScript>(*engine, 16, [](EqualizerScript& e) { e.MinHeight = 0.1f; });
    eq.SetAudioSource(&song);
    // Lets the equalizer run for a few frames before its bars are judged.
    engine.Step(4);
    std::vector<size_t> tallest;
    for (int frame = 0; frame < 12; ++frame) {
        engine.Step();
        const std::vector<float> h = Heights(eq);
        int tall = 0;
        for (size_t i = 0; i < h.size(); ++i) {
            // The limit is at least 2 and the floor 0.1, so a height above 1 marks the bar that
            // has the tone. Finding exactly one per frame also means that the bar which had it
            // before has dropped below 1 within a frame.
            if (h[i] > 1.0f) {
                ++tall;
                tallest.push_back(i);
            }
        }
        EXPECT_EQ(tall, 1) << "frame " << frame;
    }
    // unique removes neighbouring duplicates, so equal indices have to be brought together first.
    std::sort(tallest.begin(), tallest.end());
    // Twelve frames must use at least four different bars; a fixed order would use one.
    EXPECT_GT(std::unique(tallest.begin(), tallest.end()) - tallest.begin(), 3);
}

}  // namespace
