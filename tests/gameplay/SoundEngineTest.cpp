/*
 * Drives a real SoundEngine inside a headless audio scene and checks what comes out of it: the
 * song player's clip, time, volume and pitch, the bell, the shared mixer's parameters and the loop
 * count. The fixture builds the engine once per test, and LoadSong followed by PlayNow brings it
 * to a playing song. After that, time moves only when a test steps the scene, so fades, wraps and
 * the delayed start are reached by counting steps. Mixer values are read back through the
 * fixture's own handle, and the pitch is also compared with the Session singleton. Expected values
 * are worked out from the song length, tempo and step length, so changing one of these means
 * recomputing the others.
 */
#include <gtest/gtest.h>

#include <random>

#include "content/SongAudioFixture.hpp"
#include "core/IEqualizer.hpp"
#include "core/Session.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Log.hpp"

namespace {

using Lumenrun::SoundEngine;

// Adds nothing to the interface, so the test sees the audio source handling that IEqualizer itself
// provides.
class TestEqualizer : public Lumenrun::IEqualizer {};

// Joins the gtest fixture with the audio scene, which supplies the context, the settings and the
// stepping. One Step() is 0.25 s of scene time, which the step counts in the tests rely on.
class SoundEngineTest : public ::testing::Test, public SongAudioTest::SongAudioScene {
protected:
    SoundEngineTest() {
        auto& object = context->CreateGameObject("SoundEngine");
        object.AddComponent<Engine::AudioSource>();
        engine = &object.AddComponent<SoundEngine>();
        // The tests read from this handle what the engine writes, so it has to name the same mixer
        // that the engine drives.
        mixer = context->Audio().LoadMixer("AudioMixer");
    }

    // Loads a shipped song of `seconds` and waits for the end of loading.
    void LoadSong(double seconds) {
        AddShippedAudio("song", seconds);
        AddSong("song", "song", "");
        bool ended = false;
        // The callback writes to a local by reference, so this method must not return before
        // loading has ended; the wait below keeps `ended` alive long enough.
        engine->Load("song", 120, [&] { ended = true; });
        StepUntil([&] { return ended; });
        // A failed ASSERT leaves only this helper, not the test that called it, so a test
        // continues after a failed load.
        ASSERT_TRUE(player().clip());
    }
    // Play() does not start the sound at once; it starts during the next step. Tests that need a
    // running song call this instead of Play() alone.
    void PlayNow() {
        engine->Play();
        Step();  // the delayed start
        ASSERT_TRUE(engine->IsPlaying());
    }
    // Steps until the song has wrapped `loops` times in all.
    void StepToLoop(int32_t loops) {
        // Compares with the total count since loading, so it returns without waiting for another
        // wrap if the count is already there.
        StepUntil([&] { return engine->LoopCounter() >= loops; });
    }
    Engine::AudioPlayer& player() { return engine->SongSource()->Player(); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the
    // parameter is unknown, the test is marked failed and the -1 start value is returned.
    float Mixer(const char* name) {
        float value = -1;
        EXPECT_TRUE(mixer->GetFloat(name, value));
        return value;
    }

    // Points to a component owned by its game object in the context, so the fixture does not
    // delete it.
    SoundEngine* engine = nullptr;
    std::shared_ptr<Engine::AudioMixer> mixer;
};

// The song must pass through "Pitch Group" because that is where its raised pitch is corrected.
// The bell has no group, so the correction does not touch it, and it does not loop because it
// rings once per pick-up.
TEST_F(SoundEngineTest, TheSongRunsThroughThePitchGroupAndTheBellOutsideIt) {
    ASSERT_NE(engine->BellSource(), nullptr);
    EXPECT_EQ(engine->BellSource()->gameObject().Name(), "Audio_Circles");
    EXPECT_EQ(engine->BellSource()->gameObject().transform().Parent(), &engine->transform());
    EXPECT_EQ(engine->BellSource()->Player().outputAudioMixerGroup(), nullptr);
    EXPECT_FALSE(engine->BellSource()->Player().loop());
    ASSERT_NE(player().outputAudioMixerGroup(), nullptr);
    EXPECT_EQ(player().outputAudioMixerGroup()->name(), "Pitch Group");
    EXPECT_TRUE(player().loop());
}

TEST_F(SoundEngineTest, LoadingSetsTheClipSignalsItAndPreparesBellAndMixer) {
    int loadedSignals = 0;
    context->Signals().Subscribe<Lumenrun::SignalTrackLoaded>(this, [&](const auto&) { ++loadedSignals; });
    engine->DefaultOrbsBell =
        Engine::AudioClip::Create("bell", 1, 11025, TestSupport::Tone(0.2, 880, 11025, 1));
    // Moves the filter away from its open value first; otherwise the check after loading would
    // pass even if loading never reset it.
    mixer->SetFloat("LowpassFreq", 1000);
    engine->Pitch = 1.25f;

    LoadSong(2.0);
    EXPECT_EQ(loadedSignals, 1);
    EXPECT_NEAR(engine->TrackLength(), 2.0f, 1e-3f);
    // At 120 beats per minute a beat lasts 60 / 120 = 0.5 s.
    EXPECT_FLOAT_EQ(engine->AbsoluteSPB(), 0.5f);
    EXPECT_EQ(Mixer("LowpassFreq"), settings->PerfectLowpassMax);
    // The mixer holds the inverse of the pitch, here 1 / 1.25 = 0.8, so that player and mixer
    // multiply to 1.
    EXPECT_FLOAT_EQ(Mixer("PitchValue"), 1 / 1.25f);
    EXPECT_FLOAT_EQ(Lumenrun::Session::Instance().CurrentPitch, 1.25f);
    EXPECT_EQ(engine->BellSource()->Player().clip(), engine->DefaultOrbsBell);
    EXPECT_FLOAT_EQ(engine->BellSource()->Player().volume(), settings->VolumeBell);

    // A failed fetch ends the loading too, without a clip or a signal.
    bool ended = false;
    Engine::LogCapture quiet(true);
    engine->Load("not-in-catalogue", 120, [&] { ended = true; });
    StepUntil([&] { return ended; });
    EXPECT_EQ(loadedSignals, 1);
}

TEST_F(SoundEngineTest, PlayFadesInAfterTheDelayAndStopFadesOutThenPauses) {
    // Four seconds is longer than the playing time in this test, so the song does not wrap and the
    // later comparison of player times stays valid.
    LoadSong(4.0);
    engine->Play();
    EXPECT_EQ(player().volume(), 0.0f);
    EXPECT_FALSE(engine->IsPlaying());
    Step();
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_LT(player().volume(), 1.0f);
    Step(5);  // 1.25 s
    EXPECT_EQ(player().volume(), 1.0f);

    engine->Stop(0);
    // Half a second into the fade the song is still audible; three more steps bring it to 1.25 s,
    // past the end of the fade, where the player is paused.
    Step(2);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_GT(player().volume(), 0.0f);
    Step(3);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(player().volume(), 0.0f);

    // Play again resumes from where it stopped.
    const float at = player().time();
    EXPECT_GT(at, 1.0f);
    engine->Play();
    Step();
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_GE(player().time(), at);
}

// A second chance moves the position and plays again while the fall's fade-out may still run: the
// song goes on from the new position, counts no loop, and the cut-short fade pauses nothing.
TEST_F(SoundEngineTest, PlayDuringTheFadeOutGoesOnFromTheSetPosition) {
    LoadSong(10.0);
    PlayNow();
    Step(20);  // 5 s
    engine->Stop(0);
    Step(2);  // half the fade-out
    ASSERT_TRUE(engine->IsPlaying());
    engine->SetAudioPosition(3.0f);
    engine->Play();
    Step(4);  // 1 s
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(engine->LoopCounter(), 0);
    // One second from 3.0 should give about 4.0. The lower bound leaves room for the delayed
    // start, and the upper bound rules out playing on from the old 5 s position.
    EXPECT_GT(engine->GetAudioPosition(), 3.5f);
    EXPECT_LT(engine->GetAudioPosition(), 4.3f);
    // Two seconds after Play() the old fade-out would long have ended, so a pause left over from
    // it would show here.
    Step(4);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(player().volume(), 1.0f);
}

TEST_F(SoundEngineTest, AudioPositionCountsEveryPassOfTheSong) {
    LoadSong(60.0);
    PlayNow();
    for (int32_t pass = 1; pass <= 2; ++pass) {
        // Jumps to half a second before the end of the pass, 59.5 and then 119.5, so that the wrap
        // really happens without stepping through a whole minute.
        engine->SetAudioPosition(60.0f * static_cast<float>(pass) - 0.5f);
        StepToLoop(pass);
    }
    // 130 = 2 x 60 + 10, so the two passes already counted must stay counted and the player itself
    // stands at 10 s.
    engine->SetAudioPosition(130.0f);  // 10 s into the third pass
    EXPECT_EQ(engine->LoopCounter(), 2);
    EXPECT_FLOAT_EQ(engine->GetAudioPosition(), 130.0f);
    EXPECT_NEAR(engine->GetAudioLength(), 60.0f, 1e-4f);
    Step();
    EXPECT_EQ(engine->LoopCounter(), 2);
    EXPECT_GT(engine->GetAudioPosition(), 130.0f);
    EXPECT_LE(engine->GetAudioPosition(), 130.25f + 1e-3f);
}

TEST_F(SoundEngineTest, AnEarlierTimeCountsAsALoopOnlyThroughSetTime) {
    LoadSong(10.0);
    PlayNow();
    Step(12);
    ASSERT_GT(player().time(), 2.5f);
    // Moving back from about 3 s to 1 s looks like a wrap to code that only compares times, so
    // SetAudioPosition has to keep it from being counted.
    engine->SetAudioPosition(1.0f);
    Step(2);
    EXPECT_EQ(engine->LoopCounter(), 0);
    EXPECT_LT(player().time(), 2.0f);

    Step(8);
    ASSERT_GT(player().time(), 2.5f);
    // The same backward jump made through SetTime does count as a loop, which is the difference
    // between the two setters.
    engine->SetTime(1.0f);
    Step(2);
    EXPECT_EQ(engine->LoopCounter(), 1);
    EXPECT_LT(player().time(), 2.0f);
}

TEST_F(SoundEngineTest, EveryLoopRaisesThePitchAndTheMixerCorrectsByItsInverse) {
    engine->PitchInrease = 0.05f;
    LoadSong(1.0);
    PlayNow();
    EXPECT_FLOAT_EQ(player().pitch(), 1.0f);
    EXPECT_FLOAT_EQ(Mixer("PitchValue"), 1.0f);
    for (int32_t loop = 1; loop <= 4; ++loop) {
        StepToLoop(loop);
        EXPECT_EQ(engine->LoopCounter(), loop);
        // The rise is added per loop, not multiplied: after four loops the pitch is 1 + 4 x 0.05 =
        // 1.2 and the mixer holds 1 / 1.2, about 0.833.
        const float expected = 1.0f + 0.05f * static_cast<float>(loop);
        EXPECT_NEAR(engine->Pitch, expected, 1e-5f);
        EXPECT_NEAR(player().pitch(), expected, 1e-5f);
        EXPECT_NEAR(Mixer("PitchValue"), 1.0f / expected, 1e-5f);
        EXPECT_NEAR(Lumenrun::Session::Instance().CurrentPitch, expected, 1e-5f);
    }
}

// A second chance places the song at its tile's song time; the music may have wrapped since (the
// fall's fade-out goes on playing), and that wrap must not leave it a pass ahead of the hero.
TEST_F(SoundEngineTest, SettingTheSongTimeSetsItsPassAndThePitchOfThatPass) {
    engine->PitchInrease = 0.05f;
    LoadSong(2.0);
    PlayNow();
    // Only 0.4 s of the 2 s song is left, less than the fade-out lasts, so the wrap comes before
    // the pause.
    engine->SetAudioPosition(1.6f);
    engine->Stop(1.0f);  // the fade-out plays over the wrap
    StepToLoop(1);
    ASSERT_NEAR(engine->Pitch, 1.05f, 1e-5f);
    struct Case {
        float time;
        int32_t loops;
        float pitch;
    };
    // The pass is the whole number of song lengths in the time: 5.0 / 2.0 gives 2 passes and pitch
    // 1 + 2 x 0.05 = 1.1. The first case goes back to pass 0 after a wrap was counted, so count
    // and pitch must be able to fall as well as rise.
    for (const Case& c :
         {Case{1.5f, 0, 1.0f}, Case{2.5f, 1, 1.05f}, Case{5.0f, 2, 1.1f}, Case{0.0f, 0, 1.0f}}) {
        engine->SetAudioPosition(c.time);
        EXPECT_EQ(engine->LoopCounter(), c.loops) << c.time;
        EXPECT_NEAR(engine->GetAudioPosition(), c.time, 1e-3f) << c.time;
        EXPECT_NEAR(engine->Pitch, c.pitch, 1e-5f) << c.time;
        EXPECT_NEAR(player().pitch(), c.pitch, 1e-5f) << c.time;
        EXPECT_NEAR(Mixer("PitchValue"), 1.0f / c.pitch, 1e-5f) << c.time;
    }
}

TEST_F(SoundEngineTest, TheLowpassMovesBySpeedTimesFrameAndStaysInItsBoundsWhateverTheFrames) {
    LoadSong(2.0);
    PlayNow();
    // Fully open after loading; the frame that started playback updated before the start.
    ASSERT_EQ(Mixer("LowpassFreq"), 22000.0f);
    context->Step(0.25);
    EXPECT_FLOAT_EQ(Mixer("LowpassFreq"), 22000.0f - 5000.0f * 0.25f);
    engine->IsPerfectLine = true;
    context->Step(0.1);
    // The filter closes at 5000 per second and opens at 4000 per second while IsPerfectLine is
    // set: 22000 - 1250 + 4000 x 0.1 = 21150.
    EXPECT_FLOAT_EQ(Mixer("LowpassFreq"), 22000.0f - 1250.0f + 400.0f);

    // A fixed seed gives the same frame lengths on each run with the same library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> frame(0.0, 1.0 / 3.0);
    bool reachedMin = false, reachedMax = false;
    for (int i = 0; i < 400; ++i) {
        // The direction flips after 50 frames, on average about 8.3 s. Crossing the whole range of
        // 21600 takes 5.4 s opening and 4.32 s closing, so both bounds are reached.
        if (i % 50 == 0) engine->IsPerfectLine = (i / 50) % 2 == 0;
        context->Step(frame(random));
        const float value = Mixer("LowpassFreq");
        ASSERT_GE(value, 400.0f);
        ASSERT_LE(value, 22000.0f);
        // Exact comparison is meant here: the value must stop on the bound itself, although a long
        // frame could carry it up to about 1667 past.
        reachedMin = reachedMin || value == 400.0f;
        reachedMax = reachedMax || value == 22000.0f;
    }
    EXPECT_TRUE(reachedMin);
    EXPECT_TRUE(reachedMax);
}

TEST_F(SoundEngineTest, EqualizersGetTheSongPlayer) {
    auto& inactive = context->CreateGameObject("Asleep");
    inactive.SetActive(false);
    // This engine sits on an inactive object and has no song source yet, so SetEqualizers must
    // throw even for an empty list. The try block is used because the message is checked too.
    auto& unawake = inactive.AddComponent<SoundEngine>();
    try {
        unawake.SetEqualizers({});
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "mainThemeAS is not initialized!");
    }

    auto& a = context->CreateGameObject("EqA").AddComponent<TestEqualizer>();
    auto& b = context->CreateGameObject("EqB").AddComponent<TestEqualizer>();
    EXPECT_FALSE(a.HasAudioSource());
    engine->SetEqualizers({&a, &b});
    for (auto* eq : {&a, &b}) {
        EXPECT_TRUE(eq->HasAudioSource());
        EXPECT_EQ(eq->AudioSource(), engine->SongSource());
    }
}

TEST_F(SoundEngineTest, OrbsRingTheBellAndGameOverReleasesTheAudioData) {
    AddShippedAudio("bell", 0.5);
    engine->DefaultOrbsBell = context->Audio().LoadClip("mp3/bell");
    ASSERT_TRUE(engine->DefaultOrbsBell);
    LoadSong(2.0);
    EXPECT_EQ(engine->DefaultOrbsBell->loadState(), Engine::AudioDataLoadState::Loaded);

    auto& bell = engine->BellSource()->Player();
    context->Signals().Send(Lumenrun::SignalCollectable{});
    EXPECT_TRUE(bell.isPlaying());
    // Lets the bell move away from 0, so that the second signal's restart can be told from a bell
    // that never moved.
    Step();
    EXPECT_GT(bell.time(), 0.0f);
    context->Signals().Send(Lumenrun::SignalCollectable{});
    EXPECT_EQ(bell.time(), 0.0f);  // from the start again

    context->Signals().Send(Lumenrun::SignalGame{Lumenrun::GameState::GAMEOVER});
    EXPECT_EQ(engine->DefaultOrbsBell->loadState(), Engine::AudioDataLoadState::Unloaded);
}

}  // namespace
