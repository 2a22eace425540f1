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
    std::vector<int16_t> samples(static_cast<size_t>(std::max<int64_t>(frames - start, 0)));
    size_t used = 0;
    audioClip.ReadFrames(start, frames - start, [&](std::span<const float> part) {
        const size_t n = std::min(part.size() / channels, samples.size() - used);
        for (size_t i = 0; i < n; ++i) samples[used + i] = ToSample16(part[i * channels]);
        used += n;
    });
    samples.resize(used);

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
        Engine::WebRequest::GetAudioClip("file://" + filename, context.MainThread());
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
