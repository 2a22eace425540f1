// Synthesised test audio: tones with a silent lead-in, and helpers to find onsets and pitches.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace TestSupport {

// `seconds` of interleaved audio: silence until `onset`, then a sine of `frequency` at `amplitude`.
inline std::vector<float> Tone(double seconds, double frequency, int rate = 44100, int channels = 2,
                               double onset = 0.0, float amplitude = 0.5f) {
    const auto frames = static_cast<int64_t>(seconds * rate);
    const auto start = static_cast<int64_t>(onset * rate);
    std::vector<float> data(static_cast<size_t>(frames * channels), 0.0f);
    for (int64_t i = start; i < frames; ++i) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i - start) / rate));
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>(i * channels + c)] = v;
    }
    return data;
}

// First frame whose channel-0 magnitude exceeds `threshold`, or -1.
inline int64_t OnsetFrame(std::span<const float> interleaved, int channels, float threshold = 0.05f) {
    for (size_t i = 0; i < interleaved.size() / static_cast<size_t>(channels); ++i) {
        if (std::abs(interleaved[i * static_cast<size_t>(channels)]) > threshold)
            return static_cast<int64_t>(i);
    }
    return -1;
}

// Frequency of channel 0 from its zero crossings over [from, to) frames.
inline double ZeroCrossingFrequency(std::span<const float> interleaved, int channels, int rate, size_t from,
                                    size_t to) {
    int crossings = 0;
    double first = -1, last = -1;
    for (size_t i = from + 1; i < to; ++i) {
        const float a = interleaved[(i - 1) * static_cast<size_t>(channels)];
        const float b = interleaved[i * static_cast<size_t>(channels)];
        if (a <= 0.0f && b > 0.0f) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Root mean square of channel 0 over [from, to) frames.
inline double Rms(std::span<const float> interleaved, int channels, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        const double v = interleaved[i * static_cast<size_t>(channels)];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

}  // namespace TestSupport
