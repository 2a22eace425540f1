#pragma once

#include <algorithm>
#include <cstdint>

namespace Engine {

// Where a callback-driven device is in its output: at each callback it is asked for the block that
// is heard after the one now playing, so the heard frame is the callback's first frame minus one
// buffer, advancing with the steady clock until the next callback, never past the mixed frames.
class CallbackClock {
public:
    CallbackClock(int sampleRate, int bufferFrames) : sampleRate_(sampleRate), bufferFrames_(bufferFrames) {}

    void OnCallback(int64_t firstFrame, double now) {
        frame_ = firstFrame;
        time_ = now;
        started_ = true;
    }

    double HeardFrame(double now) const {
        if (!started_) return 0.0;
        const double elapsed = std::max(0.0, now - time_) * sampleRate_;
        return static_cast<double>(frame_ - bufferFrames_) +
               std::min(elapsed, static_cast<double>(bufferFrames_));
    }

    int BufferFrames() const { return bufferFrames_; }
    void SetBufferFrames(int frames) { bufferFrames_ = frames; }

private:
    int sampleRate_;
    int bufferFrames_;
    int64_t frame_ = 0;
    double time_ = 0.0;
    bool started_ = false;
};

}  // namespace Engine
