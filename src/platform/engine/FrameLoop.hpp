// The frame-loop driver, kept apart from main() so that hosts and tests can run frames the same way.
//
// - `RunFrames(n)` steps exactly n frames (headless runs: the context's fixed frame duration).
// - `RunUntilStopped(stop)` steps frames until `stop` becomes true or the context's `Quit()` is
//   called, then sends OnApplicationQuit (if `Quit()` has not run). It paces frames to
//   `TargetRate`: deadlines one period apart; a frame that ends before its deadline sleeps until
//   it; a frame that ends late is followed at once (no stall) by the next, which keeps the
//   deadlines; a frame late by more than a whole period moves the deadlines to its end (no burst
//   of short frames to catch up). When the host's present waits for the display's vertical blank
//   and the target is the display's rate, the present paces and the loop does not sleep.
// - Every frame is one step of the context: game time follows the context's clocks (the audio
//   clock for songs), never the number of frames.
// - A host (the game window) is called around every frame: `BeforeFrame` (pump events; a quit
//   requested there ends the loop before the frame) and `AfterFrame` (draw and present).
#pragma once

#include <atomic>
#include <cstdint>

namespace Engine {

class Context;
class Preferences;

class FrameLoopHost {
public:
    virtual ~FrameLoopHost() = default;
    virtual void BeforeFrame() {}
    virtual void AfterFrame() {}
    // The display's refresh rate in Hz (0: unknown).
    virtual int DisplayRefreshRate() const { return 0; }
    virtual bool PresentWaitsForVsync() const { return false; }
};

// Seconds on a steady clock and sleeping until a time on it; a fake one in tests.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual double Now() = 0;
    virtual void SleepUntil(double seconds) = 0;
};

// The player's display settings: vsync ("VSync": "1"/"0", default on) and a frame cap
// ("FrameCap": frames per second, 0 = none) in the stored preferences.
struct FramePacing {
    static constexpr const char* VsyncKey = "VSync";
    static constexpr const char* FrameCapKey = "FrameCap";

    bool Vsync = true;
    int FrameCap = 0;

    static FramePacing Load(const Preferences& prefs);
};

// Frames per second to pace to: the display's rate, but at least `targetFrameRate` (60 when that
// is not positive); at most `frameCap` when positive.
int TargetRate(int targetFrameRate, int displayRefreshRate, int frameCap);

class FrameLoop {
public:
    // `clock`: null for the steady clock.
    explicit FrameLoop(Context& context, FrameLoopHost* host = nullptr, FrameClock* clock = nullptr);

    void SetFrameCap(int framesPerSecond) { frameCap_ = framesPerSecond; }

    void RunFrames(int64_t frames);
    void RunUntilStopped(const std::atomic<bool>& stop);

    // Frames of `RunUntilStopped` that ended after their deadline.
    int64_t LateFrames() const { return lateFrames_; }
    // The last paced frame's duration from its start to its end (seconds).
    double LastFrameSeconds() const { return lastFrameSeconds_; }

private:
    // One frame with the host's calls around it; false when the host asked to quit first.
    bool StepFrame();

    Context* context_;
    FrameLoopHost* host_;
    FrameClock* clock_;
    int frameCap_ = 0;
    int64_t lateFrames_ = 0;
    double lastFrameSeconds_ = 0;
};

}  // namespace Engine
