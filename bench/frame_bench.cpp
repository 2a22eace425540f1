// Whole play-scene frames as the player gets them: the game's step, then drawing the scene and the
// interface and waiting for the drawing to finish (what presenting waits for), per background theme
// and screen size. OpenGL through EGL without a display (Mesa's llvmpipe on a machine without a
// graphics card), with 4x multisampling and without, and SDL's software renderer for comparison.
//
// Counters: frame times (ms) min / median / p95 / p99 over the timed frames, the processor time
// of the whole process (every thread: the rasteriser's too) per timed frame, which a busy machine
// inflates less than the frame times, draw calls per frame (OpenGL), and heap allocations per frame inside
// the renderer (drawing only, after 30 frames of warm-up; counted by this program's operator new).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/render/FrameRenderer.hpp"
#include "platform/render/GlOffscreen.hpp"
#include "platform/render/GlRenderer.hpp"
#include "platform/render/Offscreen.hpp"
#include "support/PlayBench.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Not inlined, so the compiler does not pair the built-in operator new with free().
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using BenchSupport::PlayBench;
using Clock = std::chrono::steady_clock;

// Processor time of the whole process so far (ms).
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

constexpr int kWarmup = 30;
constexpr int kFrames = 240;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

void Report(benchmark::State& state, std::vector<double> ms, double cpuMs, double drawCalls, double allocs) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        const auto i = std::lround(q * static_cast<double>(ms.size() - 1));
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(i))];
    };
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["p99_ms"] = at(0.99);
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(ms.size());
    state.counters["draw_calls"] = drawCalls;
    state.counters["allocs_per_frame"] = allocs;
}

bool Ready(benchmark::State& state, PlayBench& scene, Lumenrun::BackgroundType theme) {
    if (!scene.Playing()) {
        state.SkipWithError("the song did not start");
        return false;
    }
    if (!scene.ShowsTheme(theme)) {
        state.SkipWithError("the effects do not show the song's theme");
        return false;
    }
    return true;
}

void BM_GlPlayFrame(benchmark::State& state) {
    const auto theme = static_cast<Lumenrun::BackgroundType>(state.range(0));
    const Size size = kSizes[state.range(1)];
    const int samples = static_cast<int>(state.range(2));
    state.SetLabel(std::string(Lumenrun::BackgroundTypeName(theme)) + " " + std::to_string(size.w) + "x" +
                   std::to_string(size.h) + " " + std::to_string(samples) + "x MSAA");
    PlayBench scene(theme);
    if (!Ready(state, scene, theme)) return;
    scene.Context().GetScreen().SetSize(size.w, size.h);
    std::string why;
    auto gl = Engine::GlOffscreen::Create(size.w, size.h, samples, why);
    if (!gl) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        return;
    }
    std::vector<double> ms;
    double drawCalls = 0, cpu = 0;
    long allocs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWarmup + kFrames; ++i) {
            if (i == kWarmup) cpu = ProcessCpuMs();
            const auto start = Clock::now();
            scene.Step();
            const bool timed = i >= kWarmup;
            if (timed) counting = true;
            const long before = allocations.load();
            gl->Draw(scene.Context());
            if (timed) allocs += allocations.load() - before;
            counting = false;
            gl->Finish();
            if (!timed) continue;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            drawCalls += static_cast<double>(gl->Renderer().DrawCalls());
        }
    }
    cpu = ProcessCpuMs() - cpu;
    if (!scene.Playing()) state.SkipWithError("the run ended during the benchmark");
    Report(state, ms, cpu, drawCalls / static_cast<double>(ms.size()),
           static_cast<double>(allocs) / static_cast<double>(ms.size()));
}
BENCHMARK(BM_GlPlayFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1, 2}, {4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SoftwarePlayFrame(benchmark::State& state) {
    const auto theme = static_cast<Lumenrun::BackgroundType>(state.range(0));
    const Size size = kSizes[state.range(1)];
    state.SetLabel(std::string(Lumenrun::BackgroundTypeName(theme)) + " " + std::to_string(size.w) + "x" +
                   std::to_string(size.h));
    PlayBench scene(theme);
    if (!Ready(state, scene, theme)) return;
    scene.Context().GetScreen().SetSize(size.w, size.h);
    Engine::OffscreenTarget target(size.w, size.h);
    Engine::FrameRenderer frame;
    std::vector<double> ms;
    long allocs = 0;
    double cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWarmup + kFrames / 4; ++i) {
            if (i == kWarmup) cpu = ProcessCpuMs();
            const auto start = Clock::now();
            scene.Step();
            const bool timed = i >= kWarmup;
            if (timed) counting = true;
            const long before = allocations.load();
            frame.Render(scene.Context(), target.Renderer(), size.w, size.h);
            SDL_RenderFlush(target.Renderer());
            if (timed) allocs += allocations.load() - before;
            counting = false;
            if (timed) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    cpu = ProcessCpuMs() - cpu;
    frame.ReleaseTextures();
    Report(state, ms, cpu, 0, static_cast<double>(allocs) / static_cast<double>(ms.size()));
}
BENCHMARK(BM_SoftwarePlayFrame)
    ->ArgsProduct({{0, 3, 6}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
