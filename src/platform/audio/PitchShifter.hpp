#pragma once

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace Engine {

// Key change without a tempo change (SoundTouch) over interleaved stereo, with a constant delay:
// the output lags the input by LatencyFrames(), so a clock can subtract it. At pitch 1 the signal only passes
// through that delay.
class PitchShifter {
public:
    explicit PitchShifter(int sampleRate);
    ~PitchShifter();
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    void SetPitch(float factor);
    float Pitch() const { return pitch_; }
    // Total delay: the queue's fixed part plus SoundTouch's own alignment offset (its overlap
    // window, scaled by the pitch factor, measured in the mixer tests to within a millisecond).
    int LatencyFrames() const;
    // Blocks that SoundTouch could not fill in time (each one a short gap); 0 in normal use.
    int Underruns() const { return underruns_; }
    void Process(float* interleavedStereo, int frames);

private:
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    float pitch_ = 1.0f;
    int sampleRate_;
    int latency_;
    int overlapMs_;
    // Output waiting to be sent, interleaved stereo; starts with `latency_` frames of silence.
    std::vector<float> fifo_;
    size_t fifoStart_ = 0;
    size_t debt_ = 0;
    int underruns_ = 0;
    std::vector<float> scratch_;
};

}  // namespace Engine
