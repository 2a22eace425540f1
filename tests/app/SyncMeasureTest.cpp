// End-to-end sync on the virtual device: the real play scene plays a click track, the mixed output
// is recorded, and each landing is paired with the click heard. Runs in simulated time (a 12 s
// song at 60 fps costs about a second of CPU).
#include "app/SyncMeasure.hpp"

#include <gtest/gtest.h>

namespace {

using Glowdash::App::MeasureSync;
using Glowdash::App::SyncFigures;
using Glowdash::App::SyncOptions;
using Glowdash::App::SyncReport;

// What the design keeps on the virtual device, every landing heard: at rate 1 (the pitch group
// passes samples through its fixed delay) 2 ms mean and 5 ms worst; at raised rates the
// time-stretcher places each transient a few milliseconds from its mean delay, 6 ms mean and
// 10 ms worst (glowdash-tool sync-report measures 2-5 ms mean, 9 ms worst).
void ExpectInSync(const SyncFigures& f, int minimumLandings, const std::string& what, double meanMs = 2.0,
                  double maxMs = 5.0) {
    EXPECT_GE(f.landings, minimumLandings) << what;
    EXPECT_EQ(f.unpaired, 0) << what;
    EXPECT_LE(f.meanMs, meanMs) << what;
    EXPECT_LE(f.maxMs, maxMs) << what;
}

TEST(SyncMeasure, LandingsMeetTheHeardClicksAtRateOneAndAfterThePitchIncrease) {
    SyncOptions options;
    options.maxSeconds = 12;
    options.loops = 1;
    const SyncReport report = MeasureSync(options);
    ASSERT_TRUE(report.error.empty()) << report.error;
    ExpectInSync(report.rateOne, 15, "rate 1");
    ExpectInSync(report.raised, 15, "second pass", 6.0, 10.0);
}

TEST(SyncMeasure, TheFrameRateDoesNotMoveTheLandings) {
    for (const double fps : {30.0, 144.0}) {
        SyncOptions options;
        options.maxSeconds = 8;
        options.fps = fps;
        const SyncReport report = MeasureSync(options);
        ASSERT_TRUE(report.error.empty()) << report.error;
        ExpectInSync(report.rateOne, 8, std::to_string(fps) + " fps");
    }
}

TEST(SyncMeasure, AfterASecondChanceTheMusicComesBackInTime) {
    SyncOptions options;
    options.maxSeconds = 12;
    options.missAt = 0.4f;
    const SyncReport report = MeasureSync(options);
    ASSERT_TRUE(report.error.empty()) << report.error;
    ExpectInSync(report.rateOne, 6, "before the fall");
    ExpectInSync(report.afterSecondChance, 8, "after the second chance");
}

// The player's offset: positions are reported that much later, so every landing comes exactly
// that much after the heard click.
TEST(SyncMeasure, TheAudioOffsetMovesEveryLandingByExactlyTheOffset) {
    SyncOptions options;
    options.maxSeconds = 8;
    const SyncReport base = MeasureSync(options);
    options.audioOffsetMs = 40;
    const SyncReport later = MeasureSync(options);
    ASSERT_TRUE(base.error.empty()) << base.error;
    ASSERT_TRUE(later.error.empty()) << later.error;
    ASSERT_EQ(base.landings.size(), later.landings.size());
    ASSERT_GE(base.landings.size(), 8u);
    for (size_t i = 0; i < base.landings.size(); ++i) {
        ASSERT_TRUE(base.landings[i].paired && later.landings[i].paired) << i;
        EXPECT_NEAR(later.landings[i].errorMs() - base.landings[i].errorMs(), 40.0, 0.5) << i;
    }
}

}  // namespace
