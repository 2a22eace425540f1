/*
 * Turns a cut-off into biquad coefficients and runs both stereo channels through them, each with
 * its own state carried from block to block.
 */
#include "platform/audio/LowPassFilter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

// The floor on resonance keeps the division by it in Recompute finite.
LowPassFilter::LowPassFilter(int sampleRate, float cutoffHz, float resonance)
    : sampleRate_(sampleRate), cutoff_(cutoffHz), resonance_(std::max(resonance, 0.1f)) {
    Recompute();
}

void LowPassFilter::SetCutoff(float hz) {
    if (!std::isfinite(hz) || hz == cutoff_) return;
    cutoff_ = hz;
    Recompute();
}

void LowPassFilter::Recompute() {
    // At 44100 Hz the bound is 21609 Hz, so the default cut-off of 22000 bypasses the filter.
    const double upper = 0.49 * sampleRate_;
    const double f = std::clamp(static_cast<double>(cutoff_), 10.0, upper);
    const bool wasBypassed = bypass_;
    bypass_ = f >= upper;
    if (bypass_) return;
    // State kept from before the bypass belongs to old audio and would leak into the first new
    // samples.
    if (wasBypassed) z1_ = z2_ = {};
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate_;
    const double alpha = std::sin(w0) / (2.0 * resonance_);
    const double cosw = std::cos(w0);
    const double a0 = 1.0 + alpha;
    b0_ = (1.0 - cosw) / 2.0 / a0;
    b1_ = (1.0 - cosw) / a0;
    b2_ = b0_;
    a1_ = -2.0 * cosw / a0;
    a2_ = (1.0 - alpha) / a0;
}

void LowPassFilter::Process(float* interleavedStereo, int frames) {
    if (bypass_) return;
    for (int c = 0; c < 2; ++c) {
        double z1 = z1_[c], z2 = z2_[c];
        float* p = interleavedStereo + c;
        for (int i = 0; i < frames; ++i, p += 2) {
            // Transposed direct form II.
            const double x = *p;
            const double y = b0_ * x + z1;
            // Must precede the z2 update, since it needs the previous sample's z2.
            z1 = b1_ * x - a1_ * y + z2;
            z2 = b2_ * x - a2_ * y;
            *p = static_cast<float>(y);
        }
        // Flush denormals left by a decaying tail.
        z1_[c] = std::abs(z1) < 1e-20 ? 0.0 : z1;
        z2_[c] = std::abs(z2) < 1e-20 ? 0.0 : z2;
    }
}

}  // namespace Engine
