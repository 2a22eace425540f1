// Tempo detection benchmarks: the analysis of a 4-minute stereo clip whose samples are in memory,
// `glowdash-tool bpm` on a 4-minute mp3 against ffmpeg's plain full decode of the same file
// (counter `ratio` = tool time / ffmpeg time), and the beat tracker on the same mp3, decode
// included, against the same block decode alone (`ratio`), with the tracker's peak memory beyond
// the decode (`peak_extra_MiB`, counted by this binary's operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <numbers>
#include <random>
#include <string>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/SignalBus.hpp"
#include "support/BenchAudio.hpp"
#include "usertracks/BPMDetector.hpp"
#include "usertracks/BeatTracker.hpp"

// Live and peak bytes allocated through operator new in this binary.
namespace {
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    const int64_t now = liveBytes += static_cast<int64_t>(size);
    int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    liveBytes -= static_cast<int64_t>(*reinterpret_cast<size_t*>(block));
    std::free(block);
}
}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The block decode alone and the beat tracker over the same decode, alternately in each iteration;
// `ratio` compares this thread's CPU time (the machine's load does not bend it), `wall_ratio` the
// elapsed time.
void BM_BeatTrackerFourMinuteMp3AgainstDecode(benchmark::State& state) {
    const std::string path = SongMp3();
    double decodeCpu = 0, analysisCpu = 0, decodeWall = 0, analysisWall = 0;
    int64_t peakExtra = 0;
    Lumenrun::BeatGrid grid;
    for (auto _ : state) {
        auto wall = std::chrono::steady_clock::now();
        double cpu = ThreadCpuSeconds();
        {
            Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
            std::vector<float> block(4096 * static_cast<size_t>(decoder.Channels()));
            while (decoder.Read(block) > 0) benchmark::DoNotOptimize(block.data());
        }
        decodeCpu += ThreadCpuSeconds() - cpu;
        decodeWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();

        wall = std::chrono::steady_clock::now();
        cpu = ThreadCpuSeconds();
        Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
        const int64_t before = liveBytes.load();
        peakBytes = before;
        grid = Lumenrun::BeatTracker::Analyse(decoder);
        analysisCpu += ThreadCpuSeconds() - cpu;
        analysisWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        peakExtra = std::max(peakExtra, peakBytes.load() - before);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["decode_cpu_ms"] = decodeCpu / n * 1000.0;
    state.counters["analysis_cpu_ms"] = analysisCpu / n * 1000.0;
    state.counters["ratio"] = analysisCpu / decodeCpu;
    state.counters["wall_ratio"] = analysisWall / decodeWall;
    state.counters["peak_extra_MiB"] = static_cast<double>(peakExtra) / (1024.0 * 1024.0);
    state.counters["tempo"] = grid.tempo;
}
BENCHMARK(BM_BeatTrackerFourMinuteMp3AgainstDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
