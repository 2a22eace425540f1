/*
 * Mixes decaying tone clicks into a silent stereo buffer, and finds such clicks again in audio.
 * The detector carries its frame count, last loud frame and recent levels from one Feed to the
 * next, so a click that spans two pieces is found once. DetectClickOnsets feeds one detector a
 * whole buffer.
 */
#include "content/demo/ClickTrack.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace Lumenrun::Demo {

std::vector<float> RenderClickTrack(int sampleRate, const std::vector<double>& times, double seconds,
                                    float level) {
    const auto frames = static_cast<size_t>(std::max(0.0, std::round(seconds * sampleRate)));
    std::vector<float> out(frames * 2, 0.0f);
    const auto clickFrames = static_cast<size_t>(kClickSeconds * sampleRate);
    for (const double t : times) {
        // Written as a negation so that NaN is skipped along with negative times; neither may
        // reach the cast to an unsigned index.
        if (!(t >= 0.0)) continue;
        const auto start = static_cast<size_t>(std::llround(t * sampleRate));
        for (size_t i = 0; i < clickFrames && start + i < frames; ++i) {
            const double x = static_cast<double>(i) / sampleRate;
            // A cosine starts at its peak, so the onset is the first sample.
            const auto v = static_cast<float>(level * std::exp(-x * 150.0) *
                                              std::cos(2 * std::numbers::pi * 2000.0 * x));
            out[(start + i) * 2] += v;
            out[(start + i) * 2 + 1] += v;
        }
    }
    return out;
}

ClickOnsetDetector::ClickOnsetDetector(int sampleRate, float threshold, double quietSeconds)
    : sampleRate_(sampleRate),
      threshold_(threshold),
      quietFrames_(static_cast<int64_t>(quietSeconds * sampleRate)) {}

void ClickOnsetDetector::Feed(const float* interleavedStereo, size_t frames) {
    constexpr int64_t kBack = 64;
    const float floor = threshold_ * 0.1f;
    for (size_t i = 0; i < frames; ++i, ++position_) {
        const float v = std::abs(interleavedStereo[i * 2]);
        recent_[position_ % kBack] = v;
        if (v < threshold_) continue;
        if (lastLoud_ < 0 || position_ - lastLoud_ > quietFrames_) {
            // The walk back ends at most 63 frames earlier, because the ring holds the current
            // level and the 63 before it.
            int64_t start = position_;
            while (start > 0 && position_ - start < kBack - 1 && recent_[(start - 1) % kBack] >= floor)
                --start;
            onsets_.push_back(static_cast<double>(start) / sampleRate_);
        }
        // Moves on at every loud sample, so quiet time counts from the click's last loud sample,
        // not its onset. At 48000 Hz and 0.05 s, a loud sample 2400 frames later still belongs to
        // the click; one 2401 frames later starts another.
        lastLoud_ = position_;
    }
}

std::vector<double> DetectClickOnsets(const std::vector<float>& samples, int sampleRate, float threshold,
                                      double quietSeconds) {
    ClickOnsetDetector detector(sampleRate, threshold, quietSeconds);
    detector.Feed(samples.data(), samples.size() / 2);
    return detector.Onsets();
}

}  // namespace Lumenrun::Demo
