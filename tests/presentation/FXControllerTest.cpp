/*
 * Checks how FXController turns game events into visible effects: particle rates, streak length,
 * equalizer flags and the choice of a background theme. Each test builds a Rig on a headless
 * engine, which wires a controller to particle systems, a sound engine and, on request, themes,
 * and then wakes it. The test calls the controller directly, steps the engine where a change takes
 * time, and reads the results from the components.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/IEqualizer.hpp"
#include "core/InstanceBox.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "presentation/FXController.hpp"
#include "presentation/PresentationFixture.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;

namespace {

class TestEqualizer : public IEqualizer {};

// An effects controller with its particle systems and, on request, one hidden theme per type.
struct Rig {
    // Wires the controller while its object is still inactive and activates it last, so it wakes
    // with its references already set. The rig keeps bare pointers to components of the context's
    // objects, so the engine has to outlive it; the tests declare the engine first, which gives
    // that order.
    explicit Rig(Engine::Context& context, int themes = 0) {
        auto& perfect = context.CreateGameObject("PerfectParticles");
        particles = &perfect.AddComponent<Engine::ParticleSystem>();
        auto& streakObject = context.CreateGameObject("Streaks");
        streaks = &streakObject.AddComponent<Engine::ParticleSystem>();
        renderer = &streakObject.AddComponent<Engine::ParticleSystemRenderer>();
        renderer->LengthScale = 40;
        sound = &context.CreateGameObject("SoundEngine").AddComponent<SoundEngine>();

        auto& object = PresentationTest::Hidden(context, "FX");
        fx = &object.AddComponent<FXController>();
        fx->ParticlesPerfectMode = particles;
        fx->ParticleStreaks = streaks;
        fx->soundEngine = sound;
        fx->backgroundSettings = std::make_shared<BackgroundSettings>();
        for (int i = 0; i < themes; ++i) {
            BackgroundConfig config;
            // A theme's index doubles as its type, so the expected index follows from the enum:
            // WHITE_SPHERE is 1, WALLS is 3, CIRCLE_EQ is 6.
            config.Type = static_cast<BackgroundType>(i);
            config.OtherObjects.push_back(&PresentationTest::Hidden(context, "Object"));
            auto& ps = PresentationTest::Hidden(context, "Particles");
            config.ParticleSystems.push_back(&ps.AddComponent<Engine::ParticleSystem>());
            auto& eq = PresentationTest::Hidden(context, "Equalizer");
            config.Equalizers.push_back(&eq.AddComponent<TestEqualizer>());
            fx->BackgroundConfigs.push_back(config);
        }
        object.SetActive(true);
    }

    // The indices of the themes whose objects, equalizers and particles are shown.
    std::set<size_t> Shown(bool effects) const {
        std::set<size_t> out;
        for (size_t i = 0; i < fx->BackgroundConfigs.size(); ++i) {
            const BackgroundConfig& c = fx->BackgroundConfigs[i];
            // Without effects, the object and the equalizer must both be active, so a half
            // switched-on theme is not counted. Only index 0 of each list is read: null entries
            // may follow it, but the first one has to be valid.
            if (effects ? c.ParticleSystems[0]->gameObject().ActiveSelf()
                        : c.OtherObjects[0]->ActiveSelf() && c.Equalizers[0]->gameObject().ActiveSelf())
                out.insert(i);
        }
        return out;
    }

    FXController* fx = nullptr;
    Engine::ParticleSystem* particles = nullptr;
    Engine::ParticleSystem* streaks = nullptr;
    Engine::ParticleSystemRenderer* renderer = nullptr;
    SoundEngine* sound = nullptr;
};

TEST(FXController, MultiplierParticleRates) {
    struct Case {
        int32_t multiplier;
        float rate;
    };
    // The rate is 50 for each step above 1, held between 0 and 200: 4 gives 3 * 50 = 150, 7 would
    // give 300 and stops at 200, 0 would give -50 and stops at 0.
    const Case cases[] = {{1, 0}, {2, 50}, {3, 100}, {4, 150}, {5, 200}, {7, 200}, {0, 0}, {1000000, 200}};
    HeadlessEngine engine;
    Rig rig(*engine);
    for (const Case& c : cases) {
        // A rate that no case expects shows that the call wrote a value, even where that value is
        // 0.
        rig.particles->SetRateOverTime(999);
        rig.fx->PerfectFactor(c.multiplier);
        EXPECT_EQ(rig.fx->CurrentPerfectFactor(), c.multiplier);
        EXPECT_FLOAT_EQ(rig.particles->GetRateOverTime(), c.rate) << c.multiplier;
    }
    rig.fx->FullOff = true;
    rig.particles->SetRateOverTime(999);
    rig.fx->PerfectFactor(3);
    EXPECT_FLOAT_EQ(rig.particles->GetRateOverTime(), 999) << "FullOff leaves the particles alone";
}

TEST(FXController, EqualizersTakeThePerfectLineFlagEvenWithFullOff) {
    HeadlessEngine engine;
    Rig rig(*engine, 2);
    rig.fx->backgroundSettings->Backgrounds.push_back({4, BackgroundType::WHITE_SPHERE});
    rig.fx->TurnOnBackground(4);
    IEqualizer* eq = rig.fx->BackgroundConfigs[1].Equalizers[0];
    ASSERT_EQ(rig.fx->CashedEqualizers(), std::vector<IEqualizer*>{eq});
    EXPECT_TRUE(eq->IsPerfect);
    EXPECT_TRUE(eq->HasAudioSource()) << "the sound engine gave it the song's player";
    EXPECT_EQ(eq->AudioSource(), rig.sound->SongSource());
    rig.fx->FullOff = true;
    // The sound engine's flag is set before the call because the equalizer is read straight after
    // it, with no engine step in between.
    rig.sound->IsPerfectLine = false;
    rig.fx->PerfectFactor(1);
    EXPECT_FALSE(eq->IsPerfect);
    rig.sound->IsPerfectLine = true;
    rig.fx->PerfectFactor(2);
    EXPECT_TRUE(eq->IsPerfect);
    EXPECT_FALSE(rig.fx->BackgroundConfigs[0].Equalizers[0]->IsPerfect) << "other themes are not touched";
}

TEST(FXController, StreaksLengthenInTheHoopsAndARepeatedStateDoesNothing) {
    HeadlessEngine engine(0.25);
    Rig rig(*engine);
    engine.Step();  // the game sets the state from a frame's update, with that frame's time
    // Already at the running length: MOVE starts no change.
    rig.fx->SetFxState(FXSceneState::MOVE);
    EXPECT_EQ(rig.fx->CurrentState(), FXSceneState::MOVE);
    EXPECT_EQ(engine->Routines().Count(), 0u);

    rig.fx->SetFxState(FXSceneState::HOOPS);
    // The call itself leaves the length alone; the first change comes with the next frame. From 40
    // to 200 is 160 over one second, so each 0.25 s frame adds 40.
    EXPECT_FLOAT_EQ(rig.renderer->LengthScale, 40);
    const float fly[] = {80, 120, 160, 200};  // one second of 0.25 s frames
    for (float expected : fly) {
        engine.Step();
        EXPECT_FLOAT_EQ(rig.renderer->LengthScale, expected);
    }
    EXPECT_EQ(engine->Routines().Count(), 0u);

    // The same state again is ignored even when the length has moved away.
    rig.renderer->LengthScale = 100;
    rig.fx->SetFxState(FXSceneState::HOOPS);
    // Six frames are 1.5 s, longer than a whole change, so a change started here would have moved
    // the length off 100.
    engine.Step(6);
    EXPECT_FLOAT_EQ(rig.renderer->LengthScale, 100);

    rig.renderer->LengthScale = 200;
    rig.fx->SetFxState(FXSceneState::MOVE);
    engine.Step(4);
    EXPECT_FLOAT_EQ(rig.renderer->LengthScale, 40);

    // NONE changes the state only; FullOff ignores every state.
    rig.fx->SetFxState(FXSceneState::NONE);
    EXPECT_EQ(rig.fx->CurrentState(), FXSceneState::NONE);
    EXPECT_EQ(engine->Routines().Count(), 0u);
    rig.fx->FullOff = true;
    rig.fx->SetFxState(FXSceneState::HOOPS);
    engine.Step(6);
    EXPECT_EQ(rig.fx->CurrentState(), FXSceneState::NONE);
    EXPECT_FLOAT_EQ(rig.renderer->LengthScale, 40);
}

TEST(FXController, AZeroChangeTimeSetsTheLengthAtOnce) {
    HeadlessEngine engine(0.25);
    Rig rig(*engine);
    rig.fx->ChangeLengthTime = 0;
    rig.fx->SetFxState(FXSceneState::HOOPS);
    EXPECT_FLOAT_EQ(rig.renderer->LengthScale, 200);
}

TEST(FXController, ASongWithoutAnEntryGetsOneRandomThemeForObjectsAndEffects) {
    std::set<size_t> drawn;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        HeadlessEngine engine(0.25, seed);
        Rig rig(*engine, 7);
        // The table has an entry, but for level 0, so the lookup of -1 misses in a filled table,
        // not in an empty one.
        rig.fx->backgroundSettings->Backgrounds.push_back({0, BackgroundType::WALLS});
        rig.fx->TurnOnBackground(-1);
        engine->Rng().Range(0, 100);  // other draws in between change nothing
        // Objects and effects are switched on by separate calls, yet must agree on the theme; a
        // fresh draw in the second call would soon differ.
        rig.fx->TurnOnBackgroundEffects(-1);
        const std::set<size_t> objects = rig.Shown(false);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(rig.Shown(true), objects) << "seed " << seed;
        EXPECT_TRUE(rig.fx->BackgroundConfigs[*objects.begin()].ParticleSystems[0]->IsPlaying());
        EXPECT_EQ(rig.fx->TrackIndex2Background(5), &rig.fx->BackgroundConfigs[*objects.begin()]);
        drawn.insert(*objects.begin());
    }
    EXPECT_GT(drawn.size(), 2u) << "the theme is drawn at random";
}

TEST(FXController, TheTableChoosesTheFirstThemeOfItsType) {
    HeadlessEngine engine;
    Rig rig(*engine, 7);
    BackgroundConfig second;  // a second WALLS theme is never used
    second.Type = BackgroundType::WALLS;
    second.OtherObjects.push_back(&PresentationTest::Hidden(*engine, "Object"));
    second.Equalizers.push_back(
        &PresentationTest::Hidden(*engine, "Equalizer").AddComponent<TestEqualizer>());
    second.ParticleSystems.push_back(
        &PresentationTest::Hidden(*engine, "Particles").AddComponent<Engine::ParticleSystem>());
    // This theme lands at index 7, behind the WALLS theme at 3. It is added before the address of
    // an element is taken, since growing the list can move its elements.
    rig.fx->BackgroundConfigs.push_back(second);
    // Level 2 is listed twice: the first entry decides, so WALLS wins over DONUTS.
    rig.fx->backgroundSettings->Backgrounds = {{2, BackgroundType::WALLS}, {2, BackgroundType::DONUTS}};
    EXPECT_EQ(rig.fx->TrackIndex2Background(2), &rig.fx->BackgroundConfigs[3]);
    rig.fx->TurnOnBackground(2);
    rig.fx->TurnOnBackgroundEffects(2);
    EXPECT_EQ(rig.Shown(false), std::set<size_t>{3});
    EXPECT_EQ(rig.Shown(true), std::set<size_t>{3});
}

TEST(FXController, TheRegisteredBackgroundSettingsServeWhenNoneIsSet) {
    HeadlessEngine engine;
    auto settings = std::make_shared<BackgroundSettings>();
    settings->Backgrounds = {{1, BackgroundType::CIRCLE_EQ}};
    Common::InstanceBox::Add(settings);
    Rig rig(*engine, 7);
    // The rig gave the controller an empty table of its own. With that cleared, the registered
    // table has to answer the lookup, and its entry for level 1 leads to theme 6.
    rig.fx->backgroundSettings.reset();
    EXPECT_EQ(rig.fx->TrackIndex2Background(1), &rig.fx->BackgroundConfigs[6]);
}

TEST(FXController, ConfigurationErrorsAreLoggedAndSkipped) {
    HeadlessEngine engine;
    Engine::LogCapture log(true);
    Rig rig(*engine, 3);  // TRIANGLES, WHITE_SPHERE, SNOWFLAKE
    // The rig has types 0 to 2 and WALLS is 3, so this entry names a theme that is not there and
    // the random choice takes over.
    rig.fx->backgroundSettings->Backgrounds = {{0, BackgroundType::WALLS}};
    // Empty entries in a theme's lists are passed over.
    for (BackgroundConfig& c : rig.fx->BackgroundConfigs) {
        c.OtherObjects.push_back(nullptr);
        c.Equalizers.push_back(nullptr);
        c.ParticleSystems.push_back(nullptr);
    }
    rig.fx->TurnOnBackground(0);
    rig.fx->TurnOnBackgroundEffects(0);
    EXPECT_TRUE(
        log.Contains(Engine::LogLevel::Error,
                     "the background WALLS of level 0 has no theme in the scene; the entry is skipped"));
    const std::set<size_t> shown = rig.Shown(false);
    ASSERT_EQ(shown.size(), 1u) << "the random theme stands in";
    EXPECT_EQ(rig.Shown(true), shown);
    EXPECT_EQ(rig.fx->CashedEqualizers().size(), 1u);

    // No themes at all, no particle systems, no streak renderer: logged, nothing happens.
    HeadlessEngine bare;
    auto& object = PresentationTest::Hidden(*bare, "FX");
    auto& fx = object.AddComponent<FXController>();
    auto& streakObject = bare->CreateGameObject("Streaks");
    fx.ParticleStreaks = &streakObject.AddComponent<Engine::ParticleSystem>();
    object.SetActive(true);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "ParticleStreaks has no particle renderer"));
    fx.backgroundSettings = std::make_shared<BackgroundSettings>();
    fx.TurnOnBackground(3);
    fx.TurnOnBackgroundEffects(3);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no background themes in the scene"));
    // Neither the perfect particles nor the sound engine is set here, and the new state is still
    // taken although there is no streak renderer to animate.
    fx.PerfectFactor(4);
    fx.SetFxState(FXSceneState::HOOPS);
    bare.Step(4);
    EXPECT_EQ(fx.CurrentState(), FXSceneState::HOOPS);
}

}  // namespace
