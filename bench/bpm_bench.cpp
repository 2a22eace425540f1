// Tempo detection benchmarks: the analysis of a 4-minute stereo clip whose samples are in memory,
// and `glowdash-tool bpm` on a 4-minute mp3 against ffmpeg's plain full decode of the same file
// (counter `ratio` = tool time / ffmpeg time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/SignalBus.hpp"
#include "support/BenchAudio.hpp"
#include "usertracks/BPMDetector.hpp"

namespace {

constexpr int kRate = 44100;

// Music-like stereo: chords and a bass line that change every bar, a kick and a hat on the beat
// at 128 per minute, a little noise throughout.
std::vector<float> Song(double seconds) {
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> data(frames * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const double beat = 60.0 / 128.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int bar = static_cast<int>(t / (4 * beat));
        const double root = 110.0 * std::pow(2.0, (bar % 4) * 5 / 12.0);
        double v = 0.0;
        for (double ratio : {1.0, 1.25, 1.5}) v += 0.1 * std::sin(2 * std::numbers::pi * root * ratio * t);
        const double phase = std::fmod(t, beat);
        v += 0.5 * std::exp(-phase * 30.0) * std::sin(2 * std::numbers::pi * 55.0 * phase);
        const float hat = std::fmod(t + beat / 2, beat) < 0.02 ? noise(random) * 0.2f : 0.0f;
        const float floor = noise(random) * 0.01f;
        data[i * 2] = static_cast<float>(v) + hat + floor;
        data[i * 2 + 1] = static_cast<float>(v * 0.9) - hat + floor;
    }
    return data;
}

const std::string& SongMp3() {
    static const std::string path =
        BenchSupport::CachedMp3("glowdash-bench-bpm-4min.mp3", 2, kRate, [] { return Song(240.0); });
    return path;
}

void BM_DetectBpmFourMinuteClipInMemory(benchmark::State& state) {
    auto clip = Engine::AudioClip::Create("song", 2, kRate, Song(240.0));
    Engine::SignalBus signals;
    double raw = 0;
    for (auto _ : state) {
        raw = Lumenrun::BPMDetector::DetectBPM(*clip, false, signals);
        benchmark::DoNotOptimize(raw);
    }
    state.counters["raw"] = raw;
    state.counters["bpm"] = Lumenrun::BPMDetector::FoldTempo(raw);
}
BENCHMARK(BM_DetectBpmFourMinuteClipInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Each iteration runs the tool and ffmpeg once each, alternately, so both see the same machine load.
void BM_ToolBpmAgainstFfmpegDecode(benchmark::State& state) {
    if (!BenchSupport::HasCommand("ffmpeg")) {
        state.SkipWithError("ffmpeg not installed");
        return;
    }
    const std::string quoted = "'" + SongMp3() + "'";
    const std::string tool = std::string("'") + GLOWDASH_TOOL_PATH + "' bpm " + quoted + " >/dev/null 2>&1";
    const std::string ffmpeg = "ffmpeg -nostdin -v quiet -i " + quoted + " -f null - >/dev/null 2>&1";
    double toolTotal = 0, ffmpegTotal = 0;
    for (auto _ : state) {
        const double a = BenchSupport::SecondsOf(tool);
        const double b = BenchSupport::SecondsOf(ffmpeg);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "glowdash-tool bpm failed" : "ffmpeg failed");
            return;
        }
        toolTotal += a;
        ffmpegTotal += b;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["tool_ms"] = toolTotal / n * 1000.0;
    state.counters["ffmpeg_ms"] = ffmpegTotal / n * 1000.0;
    state.counters["ratio"] = toolTotal / ffmpegTotal;
}
BENCHMARK(BM_ToolBpmAgainstFfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
