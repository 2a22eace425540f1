#include "usertracks/BPMDetector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/net/WebRequest.hpp"

namespace Lumenrun {

namespace {

// The analysis is tuned for 44.1 kHz: windows start every 3,600 values there.
constexpr int kReferenceRate = 44100;
constexpr int64_t kReferenceWindowStep = 3600;
// Windows on either side of a window that form its local average.
constexpr int64_t kAverageReach = 10;
// Windows on either side of a window whose spread raises its threshold.
constexpr int64_t kSpreadReach = 5;
constexpr double kTempoCorrection = 0.86;

int64_t WindowStep(int frequency) {
    if (frequency == kReferenceRate) return kReferenceWindowStep;
    const double step =
        std::nearbyint(static_cast<double>(kReferenceWindowStep) * frequency / kReferenceRate);
    return std::max<int64_t>(1, static_cast<int64_t>(step));
}

// ToSample16 of every `stride`-th value: a loop the compiler vectorises for values whose product
// fits 32 bits (all real audio), the exact conversion again when any does not.
template <size_t Stride>
void ConvertStrided(const float* __restrict source, size_t stride, int16_t* __restrict out, size_t count) {
    const size_t step = Stride != 0 ? Stride : stride;
    unsigned outOfRange = 0;
    for (size_t i = 0; i < count; ++i) {
        const float scaled = source[i * step] * 32767.0f;
        const bool fits = std::fabs(scaled) < 0x1p31f;
        outOfRange |= static_cast<unsigned>(!fits);
        out[i] = static_cast<int16_t>(static_cast<int32_t>(fits ? scaled : 0.0f));
    }
    if (outOfRange != 0) {
        for (size_t i = 0; i < count; ++i) out[i] = BPMDetector::ToSample16(source[i * step]);
    }
}

void ToSamples16(std::span<const float> interleaved, size_t channels, std::span<int16_t> out) {
    const size_t count = std::min(interleaved.size() / channels, out.size());
    switch (channels) {
        case 1:
            ConvertStrided<1>(interleaved.data(), 1, out.data(), count);
            break;
        case 2:
            ConvertStrided<2>(interleaved.data(), 2, out.data(), count);
            break;
        default:
            ConvertStrided<0>(interleaved.data(), channels, out.data(), count);
            break;
    }
}

}  // namespace

int16_t BPMDetector::ToSample16(float value) {
    const float scaled = value * 32767.0f;
    // NaN and infinities give 0; so do magnitudes from 2^62 up, which are multiples of 2^39 and
    // have no low bits.
    if (!(std::fabs(scaled) < 0x1p62f)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled))));
}

double BPMDetector::rangeQuadSum(std::span<const int16_t> samples, int64_t start, int64_t stop) {
    // Squares of 16-bit values summed in integers: exact, and equal to a double sum for any window
    // shorter than 2^23 values.
    int64_t sum = 0;
    for (int64_t i = start; i <= stop; ++i) {
        const int64_t v = samples[static_cast<size_t>(i)];
        sum += v * v;
    }
    return static_cast<double>(sum);
}

double BPMDetector::rangeSum(std::span<const double> data, int64_t start, int64_t stop) {
    double sum = 0.0;
    for (int64_t i = start; i <= stop; ++i) sum += data[static_cast<size_t>(i)];
    return sum;
}

double BPMDetector::DetectBPM(std::span<const int16_t> samples, int frequency) {
    const auto length = static_cast<int64_t>(samples.size());
    if (frequency <= 0 || length == 0) return 0.0;
    const int64_t step = WindowStep(frequency);
    const int64_t window = step + 1;

    std::vector<double> energies;
    energies.reserve(static_cast<size_t>(length / step + 1));
    for (int64_t i = 0; i < length - window; i += step)
        energies.push_back(rangeQuadSum(samples, i, i + step));

    const auto windows = static_cast<int64_t>(energies.size());
    if (windows < 2 * kAverageReach + 1) return 0.0;

    int64_t count = 0;
    std::array<double, 2 * kSpreadReach> neighbours{};
    for (int64_t j = kAverageReach; j <= windows - kAverageReach - 1; ++j) {
        const double energy = energies[static_cast<size_t>(j)];
        const double average = (energy + rangeSum(energies, j - kAverageReach, j - 1) +
                                rangeSum(energies, j + 1, j + kAverageReach)) /
                               static_cast<double>(2 * kAverageReach + 1);

        for (int64_t k = 0; k < kSpreadReach; ++k) {
            neighbours[static_cast<size_t>(k)] = energies[static_cast<size_t>(j - kSpreadReach + k)];
            neighbours[static_cast<size_t>(kSpreadReach + k)] = energies[static_cast<size_t>(j + 1 + k)];
        }
        double total = 0.0;
        for (double x : neighbours) total += x;
        const double mean = total / static_cast<double>(neighbours.size());
        double variance = 0.0;
        for (double x : neighbours) variance += (x - mean) * (x - mean);
        variance /= static_cast<double>(neighbours.size());

        const double factor = variance / 1e22 * 0.009 + 1.385;
        if (energy > average * factor) ++count;
    }

    // The analysed length in minutes, in single precision.
    const float minutes = static_cast<float>(length) / static_cast<float>(frequency) / 60.0f;
    return static_cast<double>(count) / static_cast<double>(minutes);
}

double BPMDetector::DetectBPM(Engine::AudioClip& audioClip, bool sendSignal, Engine::SignalBus& signals) {
    // The second half, first channel only.
    const int64_t frames = audioClip.samples();
    const int64_t start = frames / 2;
    const auto channels = static_cast<size_t>(std::max(audioClip.channels(), 1));
    // Grown as samples arrive: a damaged header's length must not size the buffer.
    std::vector<int16_t> samples;
    audioClip.ReadFrames(start, frames - start, [&](std::span<const float> part) {
        const size_t used = samples.size();
        const size_t n = part.size() / channels;
        samples.resize(used + n);
        ToSamples16(part, channels, std::span(samples).subspan(used));
    });

    const double raw = DetectBPM(samples, audioClip.frequency());
    if (sendSignal) signals.Send(SignalOnBpmDetected{FoldTempo(raw)});
    return raw;
}

int32_t BPMDetector::FoldTempo(double rawBpm) {
    if (!std::isfinite(rawBpm) || rawBpm <= 0.0) return 0;
    // nearbyint rounds halves to the even neighbour (the default rounding mode).
    const double whole = std::nearbyint(std::min(rawBpm, 1e15));
    auto tempo = static_cast<int64_t>(std::nearbyint(whole * kTempoCorrection));
    if (tempo <= 0) return 0;
    while (tempo < MIN_BPM) tempo *= 2;
    while (tempo > MAX_BPM) tempo /= 2;
    return static_cast<int32_t>(tempo);
}

Engine::Routine BPMDetector::StartDetectingBPMFromFile(Engine::Context& context, std::string filename,
                                                       bool sendSignal) {
    const std::unique_ptr<Engine::WebRequest> request =
        Engine::WebRequest::GetAudioClip(Engine::WebRequest::FileAddress(filename), context.MainThread());
    request->SendWebRequest();
    co_await request->Wait();

    const Engine::AudioClipPtr clip = request->error().empty() ? request->audioClip() : nullptr;
    if (clip) {
        DetectBPM(*clip, sendSignal, context.Signals());
    } else if (sendSignal) {
        context.Signals().Send(SignalOnBpmDetected{0});
    }
}

}  // namespace Lumenrun
