// The frame-loop driver, kept apart from main() so that hosts and tests can run frames the same way.
//
// - `RunFrames(n)` steps exactly n frames (headless runs: the context's fixed frame duration).
// - `RunUntilStopped(stop)` steps frames until `stop` becomes true or the context's `Quit()` is
//   called, then sends OnApplicationQuit (if `Quit()` has not run). It paces frames to
//   `Time::TargetFrameRate()` (60 when the rate is not positive), sleeping between frames.
#pragma once

#include <atomic>
#include <cstdint>

namespace Engine {

class Context;

class FrameLoop {
public:
    explicit FrameLoop(Context& context) : context_(&context) {}

    void RunFrames(int64_t frames);
    void RunUntilStopped(const std::atomic<bool>& stop);

private:
    Context* context_;
};

}  // namespace Engine
