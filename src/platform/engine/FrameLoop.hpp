// The frame-loop driver, kept apart from main() so that hosts and tests can run frames the same way.
//
// - `RunFrames(n)` steps exactly n frames (headless runs: the context's fixed frame duration).
// - `RunUntilStopped(stop)` steps frames until `stop` becomes true or the context's `Quit()` is
//   called, then sends OnApplicationQuit (if `Quit()` has not run). It paces frames to
//   `Time::TargetFrameRate()` (60 when the rate is not positive), sleeping between frames.
// - A host (the game window) is called around every frame: `BeforeFrame` (pump events; a quit
//   requested there ends the loop before the frame) and `AfterFrame` (draw and present).
#pragma once

#include <atomic>
#include <cstdint>

namespace Engine {

class Context;

class FrameLoopHost {
public:
    virtual ~FrameLoopHost() = default;
    virtual void BeforeFrame() {}
    virtual void AfterFrame() {}
};

class FrameLoop {
public:
    explicit FrameLoop(Context& context, FrameLoopHost* host = nullptr) : context_(&context), host_(host) {}

    void RunFrames(int64_t frames);
    void RunUntilStopped(const std::atomic<bool>& stop);

private:
    // One frame with the host's calls around it; false when the host asked to quit first.
    bool StepFrame();

    Context* context_;
    FrameLoopHost* host_;
};

}  // namespace Engine
