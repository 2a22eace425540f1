#pragma once

#include <array>

namespace Engine {

// Second-order low-pass (RBJ biquad) over interleaved stereo. The cut-off is clamped to
// 10 Hz .. 0.49 × sample rate; at or above that upper bound the filter passes the signal unchanged.
class LowPassFilter {
public:
    explicit LowPassFilter(int sampleRate, float cutoffHz = 22000.0f, float resonance = 0.70710678f);

    void SetCutoff(float hz);
    float Cutoff() const { return cutoff_; }
    void Process(float* interleavedStereo, int frames);

private:
    void Recompute();

    int sampleRate_;
    float cutoff_;
    float resonance_;
    bool bypass_ = false;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::array<double, 2> z1_{}, z2_{};
};

}  // namespace Engine
