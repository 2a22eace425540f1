// The paced frame loop on a fake clock: deadlines one period apart, a late frame followed at once
// and never by a burst, the target rate from the display, the game's rate and the cap.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/engine/FrameLoop.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

class FakeClock : public FrameClock {
public:
    double now = 100;  // an arbitrary start
    int sleeps = 0;
    double Now() override { return now; }
    void SleepUntil(double t) override {
        ++sleeps;
        now = std::max(now, t);
    }
};

// A window stand-in: frame i takes work[i] seconds (the last value after the list), presenting
// waits for the next vertical blank when `vsync`; stops after `frames` frames.
class Host : public FrameLoopHost {
public:
    Host(FakeClock& clock, std::vector<double> work, int frames)
        : clock_(clock), work_(std::move(work)), frames_(frames) {}

    int refresh = 0;
    bool vsync = false;
    std::vector<double> starts;
    std::atomic<bool> stop{false};

    void BeforeFrame() override { starts.push_back(clock_.now); }
    void AfterFrame() override {
        const std::size_t i = starts.size() - 1;
        clock_.now += work_[std::min(i, work_.size() - 1)];
        if (vsync) {
            const double period = 1.0 / refresh;
            clock_.now = std::ceil(clock_.now / period - 1e-9) * period;
        }
        if (static_cast<int>(starts.size()) >= frames_) stop = true;
    }
    int DisplayRefreshRate() const override { return refresh; }
    bool PresentWaitsForVsync() const override { return vsync; }

private:
    FakeClock& clock_;
    std::vector<double> work_;
    int frames_;
};

TEST(FrameLoop, PacesToDeadlinesAndRecoversFromALateFrameWithoutStallOrBurst) {
    constexpr double P = 1.0 / 120;
    struct Case {
        const char* what;
        std::vector<double> work;    // per frame (seconds)
        std::vector<double> starts;  // frame starts, in periods after the first
        int late;
    };
    const Case cases[] = {
        {"steady", {0.002}, {0, 1, 2, 3, 4, 5, 6}, 0},
        // Half a period late: the next frame starts at once, the one after is back on the grid.
        {"a little late", {0.002, 0.002, 0.002, 1.5 * P, 0.002}, {0, 1, 2, 3, 4.5, 5, 6}, 1},
        // A stall of several periods: the next starts at once, then whole periods again (no
        // catch-up burst of frames without sleep).
        {"a stall", {0.002, 0.002, 0.002, 3.5 * P, 0.002}, {0, 1, 2, 3, 6.5, 7.5, 8.5}, 1},
        // Every frame too slow: frames follow each other without sleep.
        {"always slow", {1.25 * P}, {0, 1.25, 2.5, 3.75, 5, 6.25, 7.5}, 7},
    };
    for (const Case& c : cases) {
        HeadlessEngine engine(1.0 / 120);
        engine->GetTime().SetTargetFrameRate(60);
        FakeClock clock;
        Host host(clock, c.work, static_cast<int>(c.starts.size()));
        host.refresh = 120;
        FrameLoop loop(*engine, &host, &clock);
        loop.RunUntilStopped(host.stop);
        ASSERT_EQ(host.starts.size(), c.starts.size()) << c.what;
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_NEAR((host.starts[i] - host.starts[0]) / P, c.starts[i], 1e-6)
                << c.what << ", frame " << i;
        EXPECT_EQ(loop.LateFrames(), c.late) << c.what;
        // One step of the game per frame, whatever the lateness: game time never jumps ahead in
        // extra steps.
        EXPECT_EQ(engine->GetTime().FrameCount(), static_cast<int64_t>(c.starts.size())) << c.what;
    }
}

TEST(FrameLoop, AVsyncedPresentPacesAtTheDisplayRateAndACapSlowsIt) {
    struct Case {
        int cap;
        double period;  // between frame starts
        bool sleeps;
    };
    const Case cases[] = {{0, 1.0 / 60, false}, {30, 1.0 / 30, true}};
    for (const Case& c : cases) {
        HeadlessEngine engine(1.0 / 60);
        FakeClock clock;
        clock.now = 0;
        Host host(clock, {0.004}, 5);
        host.refresh = 60;
        host.vsync = true;
        FrameLoop loop(*engine, &host, &clock);
        loop.SetFrameCap(c.cap);
        loop.RunUntilStopped(host.stop);
        for (std::size_t i = 1; i < host.starts.size(); ++i)
            EXPECT_NEAR(host.starts[i] - host.starts[i - 1], c.period, 1e-9)
                << "cap " << c.cap << ", frame " << i;
        EXPECT_EQ(clock.sleeps > 0, c.sleeps) << "cap " << c.cap;
    }
}

TEST(FrameLoop, TargetRateIsTheDisplaysAtLeastTheGamesAtMostTheCap) {
    struct Case {
        int game, display, cap, rate;
    };
    const Case cases[] = {
        {60, 0, 0, 60},    {60, 144, 0, 144},   {120, 60, 0, 120},  {-1, 0, 0, 60},
        {-1, 240, 0, 240}, {60, 144, 100, 100}, {120, 144, 30, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetRate(c.game, c.display, c.cap), c.rate) << c.game << " " << c.display << " " << c.cap;
}

TEST(FramePacing, ReadsVsyncAndTheFrameCapFromThePreferences) {
    struct Case {
        const char* vsync;
        const char* cap;
        bool wantVsync;
        int wantCap;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, 0}, {"0", "144", false, 144}, {"1", "-5", true, 0},
        {"yes", "12x", true, 0},     {"0", "5000", false, 0},
    };
    for (const Case& c : cases) {
        HeadlessEngine engine;
        if (c.vsync != nullptr) engine->Prefs().SetString(FramePacing::VsyncKey, c.vsync);
        if (c.cap != nullptr) engine->Prefs().SetString(FramePacing::FrameCapKey, c.cap);
        const FramePacing p = FramePacing::Load(engine->Prefs());
        EXPECT_EQ(p.Vsync, c.wantVsync) << (c.vsync ? c.vsync : "none");
        EXPECT_EQ(p.FrameCap, c.wantCap) << (c.cap ? c.cap : "none");
    }
}

}  // namespace
