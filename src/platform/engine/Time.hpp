// Frame time of the engine, advanced once per frame by `Engine::Context`.
//
// - `DeltaTime()` is the frame's duration scaled by `TimeScale()`; `UnscaledDeltaTime()` the
//   frame's real duration (the fixed frame duration in headless runs).
// - `GameTime()` is the sum of scaled frame durations (seconds), `RealTime()` the sum of unscaled
//   ones since the engine started; both are 0 before the first frame.
// - Measured frames count for at most `MaxMeasuredFrameSeconds` (1/3 s) of frame time.
// - `FrameCount()` is the number of the current frame: 0 before the first frame, 1 during it.
// - `TargetFrameRate()` (frames per second, -1 = as fast as the platform allows) paces the
//   windowed loop; `KeepScreenAwake()` asks the platform not to blank the screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Engine {

class Time {
public:
    static constexpr double MaxMeasuredFrameSeconds = 1.0 / 3.0;

    double DeltaTime() const { return deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    int64_t FrameCount() const { return frameCount_; }

    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }

    int32_t TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int32_t fps) { targetFrameRate_ = fps; }

    bool KeepScreenAwake() const { return keepScreenAwake_; }
    void SetKeepScreenAwake(bool keep) { keepScreenAwake_ = keep; }

    // Starts the next frame, `realSeconds` after the previous one. A frame counts for at most
    // `maxFrameSeconds` of frame and game time (a stall, e.g. a dragged window, must not make
    // the game jump); real time always advances by the full amount.
    void BeginFrame(double realSeconds, double maxFrameSeconds = std::numeric_limits<double>::infinity()) {
        if (!(realSeconds > 0)) realSeconds = 0;
        unscaledDeltaTime_ = std::min(realSeconds, maxFrameSeconds);
        deltaTime_ = unscaledDeltaTime_ * timeScale_;
        gameTime_ += deltaTime_;
        realTime_ += realSeconds;
        ++frameCount_;
    }

private:
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    int64_t frameCount_ = 0;
    double timeScale_ = 1;
    int32_t targetFrameRate_ = 60;
    bool keepScreenAwake_ = false;
};

}  // namespace Engine
