#include <gtest/gtest.h>

#include "AudioTestSignals.hpp"
#include "SimulatedCallbackDevice.hpp"
#include "platform/audio/AudioPlayer.hpp"
#include "platform/audio/PlaybackClock.hpp"

namespace {

TEST(PlaybackClock, RunsSteadilyNeverBackwardsAndSnapsOnLargeErrors) {
    Engine::PlaybackClock clock;
    clock.Reset(10.0);
    EXPECT_DOUBLE_EQ(clock.Update(10.0, 100.0, 1.0), 10.0);
    // A coarse report (the device position stuck for a while) does not stop the clock...
    EXPECT_NEAR(clock.Update(10.0, 100.01, 1.0), 10.01 - 0.01 * 0.1, 1e-9);
    // ...and a report behind the clock never takes it backwards.
    const double before = clock.Value();
    EXPECT_GE(clock.Update(before - 0.04, 100.011, 1.0), before);
    // Small errors are closed gradually, in proportion to elapsed time.
    clock.Reset(0.0);
    clock.Update(0.0, 0.0, 1.0);
    const double v = clock.Update(0.02 + 0.02, 0.02, 1.0);  // 20 ms ahead of prediction
    EXPECT_NEAR(v, 0.02 + 0.02 * 0.2, 1e-9);
    // An error past the snap limit jumps.
    EXPECT_DOUBLE_EQ(clock.Update(5.0, 0.03, 1.0), 5.0);
    // Rate scales the steady run.
    clock.Reset(1.0);
    clock.Update(1.0, 0.0, 1.3);
    EXPECT_NEAR(clock.Update(1.0 + 0.013, 0.01, 1.3), 1.013, 1e-9);
}

// The whole chain on a jittery callback device: the time a player reports stays within a few
// milliseconds of the position actually heard, and never decreases between wraps.
TEST(PlaybackClock, PlayerTimeTracksTheHeardPositionOnAJitteryDevice) {
    for (float rate : {1.0f, 1.3f}) {
        Engine::AudioSystem system(44100);
        TestSupport::SimulatedCallbackDevice device(system, 1024, 0.006, 7);
        Engine::AudioPlayer player(system);
        player.SetClip(Engine::AudioClip::Create("song", 2, 44100, TestSupport::Tone(30.0, 220)));
        player.SetPitch(rate);
        device.AdvanceTo(0.5);
        player.Play();
        double startHeard = 0;  // the first block with the song is the next one mixed
        {
            auto lock = system.Lock();
            startHeard = static_cast<double>(system.FramesRendered());
        }
        double worst = 0.0, last = 0.0;
        for (int frame = 1; frame <= 60 * 20; ++frame) {
            device.AdvanceTo(0.5 + frame / 60.0 + (frame % 7) * 0.0007);  // uneven frame times
            const double t = player.timePrecise();
            const double ideal = std::max(0.0, (device.TrueHeardFrame() - startHeard) / 44100.0 * rate);
            if (frame > 10) worst = std::max(worst, std::abs(t - ideal) / rate);  // in real seconds
            EXPECT_GE(t, last) << "frame " << frame;
            last = t;
        }
        EXPECT_LT(worst, 0.006) << "rate " << rate;
    }
}

}  // namespace
