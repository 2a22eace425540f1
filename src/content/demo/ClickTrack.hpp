// Click tracks: short, sharp clicks at given times, for the calibration metronome and for measuring
// how the game's clock meets what is heard (each click's onset is one sample, easy to find again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumenrun::Demo {

// Length of one click in seconds (a decaying 2 kHz tone, at full level in its first sample).
inline constexpr double kClickSeconds = 0.03;

// Interleaved stereo samples of `seconds` at `sampleRate` with a click starting at each of `times`
// (seconds, on the nearest sample; times outside the track are left out), at `level` (0 ... 1).
std::vector<float> RenderClickTrack(int sampleRate, const std::vector<double>& times, double seconds,
                                    float level = 0.8f);

// Finds click onsets in interleaved stereo audio fed in pieces (channel 0): a sample whose level
// rises past `threshold` after at least `quietSeconds` below it starts a click; the onset is moved
// back to where the level left the noise floor (a tenth of the threshold), at most 64 samples, as a
// filtered or stretched click rises over a few samples. Onsets are in seconds from the first
// sample fed.
class ClickOnsetDetector {
public:
    explicit ClickOnsetDetector(int sampleRate, float threshold = 0.1f, double quietSeconds = 0.05);
    void Feed(const float* interleavedStereo, size_t frames);
    const std::vector<double>& Onsets() const { return onsets_; }

private:
    int sampleRate_;
    float threshold_;
    int64_t quietFrames_;
    int64_t position_ = 0;
    int64_t lastLoud_ = -1;
    float recent_[64] = {};  // |channel 0| of the last 64 frames, by position % 64
    std::vector<double> onsets_;
};

std::vector<double> DetectClickOnsets(const std::vector<float>& samples, int sampleRate,
                                      float threshold = 0.1f, double quietSeconds = 0.05);

}  // namespace Lumenrun::Demo
