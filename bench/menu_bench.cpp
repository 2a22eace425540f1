// The menu with 1,000 catalogue songs (every row state, covers, stars): one frame while the list
// scrolls (the frame's update and the interface drawn offscreen with SDL's software renderer at
// 1280 x 720), with the rows composed once and copied (as the menu draws them) and, for
// comparison, blended layer by layer; and the heap allocations of binding a row once the rows of
// the first screen exist.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <new>
#include <vector>

#include "app/PlayScene.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "menus/MainMenuListAdapter.hpp"
#include "menus/MenuController.hpp"
#include "menus/MenuItem2Script.hpp"
#include "menus/MenuScreen.hpp"
#include "menus/TrackItemViewsHolder.hpp"
#include "platform/engine/Context.hpp"
#include "platform/render/FrameRenderer.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSaver.hpp"
#include "support/Headless.hpp"

// The counting operator new below pairs with its own delete; g++ cannot see that through inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> gAllocations{0};
// Only the thread that sets it counts (worker threads of the engine allocate on their own).
thread_local bool gCounting = false;
}  // namespace

void* operator new(std::size_t size) {
    if (gCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Lumenrun::Price;

struct Menu {
    TestSupport::HeadlessEngine engine{1.0 / 60};
    Lumenrun::MenuController* controller = nullptr;

    Menu() {
        Engine::Context& ctx = *engine;
        ctx.GetScreen().SetSize(1280, 720);
        Glowdash::App::EnsurePlayServices(ctx);
        auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        auto pack = std::make_shared<Lumenrun::ContentPack>();
        auto save = std::make_shared<Lumenrun::DataSave>();
        for (int i = 0; i < 1000; ++i) {
            Lumenrun::TrackData song;
            song.Index = i + 1;
            song.SongId = "song_" + std::to_string(i);
            song.Name = "Artist " + std::to_string(i % 37) + ";Title number " + std::to_string(i);
            const auto type = static_cast<Price::Type>(i % 3);
            song.Price = Price(type, i % 4 == 0 ? 0 : (type == Price::Type::ORBS ? 100 + i : 1));
            song.MostPlayed = i % 7 == 0;
            song.StartH = (i * 37) % 360;
            song.EndH = (i * 37 + 60) % 360;
            pack->TrackPack.push_back(song);
            Lumenrun::ContentTrackSave& record = save->GetContentTrackSave(song.SongId);
            record.StarsCount = i % 4;
            record.Score = i * 131;
        }
        save->LastPlayedSongId = "song_0";
        settings->Content = pack;
        Lumenrun::DataSaver::Install(engine.DataFolder()).Save(settings->PathSaves, save);
        ctx.Scenes().Register("Menu", [this](Engine::Context& c) {
            Lumenrun::MenuScreenOptions options;
            options.SkipVideos = true;
            options.OpenUrl = [](const std::string&) {};
            controller = &Lumenrun::BuildMenuScreen(c, options);
        });
        ctx.LoadScene("Menu");
        engine.Step(3);
        // No preview playing: the frame is the list's.
        ctx.Signals().Send(Lumenrun::SignalOnTrackPause{"song_0"});
    }
};

// With `cached` false the rows' RenderCache is switched off: every layer of every row blended.
void MenuFrameWhileScrolling(benchmark::State& state, bool cached) {
    Menu menu;
    Engine::Context& ctx = *menu.engine;
    Lumenrun::MainMenuListAdapter& list = *menu.controller->MenuListAdapter;
    Engine::OffscreenTarget target(1280, 720);
    Engine::FrameRenderer frame;
    frame.Render(ctx, target.Renderer(), 1280, 720);
    if (!cached)
        for (Engine::Transform* row : list.Content().Children())
            if (auto* cache = row->gameObject().GetComponent<Engine::UI::RenderCache>())
                cache->SetEnabled(false);
    float offset = 0;
    // Each frame's time on the wall clock and on this thread's CPU clock (not counting time the
    // thread waited on a busy machine), for medians and 95th percentiles: frames that rebind a row
    // cost more.
    std::vector<double> wallMs, cpuMs;
    wallMs.reserve(1 << 16);
    cpuMs.reserve(1 << 16);
    auto threadMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadMs();
        offset += 9;  // 540 units a second at 60 frames a second
        if (offset > list.MaxScrollOffset()) offset = 0;
        list.SetScrollOffset(offset);
        ctx.Step();
        frame.Render(ctx, target.Renderer(), 1280, 720);
        SDL_RenderFlush(target.Renderer());
        benchmark::ClobberMemory();
        if (wallMs.size() < wallMs.capacity()) {
            cpuMs.push_back(threadMs() - cpuStart);
            wallMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    auto percentile = [](std::vector<double>& v, std::size_t p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() * p / 100];
    };
    state.counters["wall_ms_median"] = percentile(wallMs, 50);
    state.counters["wall_ms_p95"] = percentile(wallMs, 95);
    state.counters["cpu_ms_median"] = percentile(cpuMs, 50);
    state.counters["cpu_ms_p95"] = percentile(cpuMs, 95);
    state.counters["rows_made"] = static_cast<double>(list.CreatedHolderCount());
    state.counters["items"] = static_cast<double>(list.ItemCount());
    // Rows composed into their texture and rows copied as they were, per frame.
    const auto frames = static_cast<double>(state.iterations());
    state.counters["rows_composed"] = static_cast<double>(frame.ui.CacheCompositions()) / frames;
    state.counters["rows_copied"] = static_cast<double>(frame.ui.CacheCopies()) / frames;
    frame.ReleaseTextures();
}
void BM_MenuFrameWhileScrolling(benchmark::State& state) {
    MenuFrameWhileScrolling(state, true);
}
BENCHMARK(BM_MenuFrameWhileScrolling)->Unit(benchmark::kMillisecond);
void BM_MenuFrameWhileScrollingUncached(benchmark::State& state) {
    MenuFrameWhileScrolling(state, false);
}
BENCHMARK(BM_MenuFrameWhileScrollingUncached)->Unit(benchmark::kMillisecond);

// Binding the visible rows to other songs, as scrolling does, after the first screen.
void BM_MenuBindRow(benchmark::State& state) {
    Menu menu;
    Lumenrun::MainMenuListAdapter& list = *menu.controller->MenuListAdapter;
    const auto& items = list.Data().List();
    std::vector<Lumenrun::TrackItemViewsHolder*> rows;
    for (auto* holder : list.VisibleHolders())
        rows.push_back(static_cast<Lumenrun::TrackItemViewsHolder*>(holder));
    // Every row once through every state and the longest texts, as the first screens do.
    for (std::size_t i = 4; i < items.size() - 1; ++i) rows[i % rows.size()]->Bind(items[i]);
    std::size_t next = 4;
    long binds = 0;
    gAllocations = 0;
    for (auto _ : state) {
        gCounting = true;
        rows[next % rows.size()]->Bind(items[next]);
        gCounting = false;
        ++binds;
        if (++next >= items.size() - 1) next = 4;
    }
    state.counters["allocations_per_bind"] =
        static_cast<double>(gAllocations.load()) / static_cast<double>(binds);
}
BENCHMARK(BM_MenuBindRow);

}  // namespace
