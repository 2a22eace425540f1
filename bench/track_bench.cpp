// The block track's per-frame cost on a 2,000-block level, and its view count over ten loops.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/TrackViews.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Tools.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/Pool.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

namespace {

constexpr int kNotes = 2000;
constexpr float kSongSeconds = 180.0f;
constexpr int32_t kBpm = 120;
constexpr double kFrameSeconds = 1.0 / 60.0;

// A headless play scene holding a spawner prepared with a 3-minute song of 2,000 notes.
class TrackScene {
public:
    explicit TrackScene(int32_t frameSkipRate)
        : folder_(std::filesystem::temp_directory_path() /
                  ("glowdash-track-bench-" + std::to_string(::getpid()))) {
        Engine::Log::SetConsoleEnabled(false);
        Engine::ContextOptions options;
        options.dataFolder = folder_;
        options.fixedFrameSeconds = kFrameSeconds;
        options.seed = 1;
        context_ = std::make_unique<Engine::Context>(options);
        const Engine::Resources resources(Engine::Resources::DefaultRoot());
        settings_ = Lumenrun::SettingsAssets::LoadGameSettings(
            [&](const std::string& path) { return resources.LoadText(path); });
        pool_ = std::make_shared<Lumenrun::Pool>();
        Common::InstanceBox::Add(settings_);
        Common::InstanceBox::Add(pool_);
        Lumenrun::Session::Instance().AdditionalLoopCount = -1;
        Lumenrun::Session::Instance().CurrentPitch = 1.0f;
        Common::Tools::SeedRandom(1);

        auto* point = &Lumenrun::TrackViews::CreateTrackPoint(*context_);
        Engine::Template tmpl("Spawner", [&](Engine::GameObject& root) {
            spawner_ = &root.AddComponent<Lumenrun::KelSpawner>();
            Lumenrun::TrackViews::Assign(*spawner_, point);
            spawner_->FrameSkipRate = frameSkipRate;
        });
        context_->Instantiate(tmpl);

        Lumenrun::TrackData track;
        track.BPM = kBpm;
        track.Index = 3;
        for (int i = 0; i < kNotes; ++i) {
            auto note = std::make_shared<Kelmora::Data::NoteData>();
            note->timeAppear = kSongSeconds * static_cast<float>(i) / kNotes;
            note->stringIndex = i % 7 == 3 ? 1 : (i % 97 >= 40 && i % 97 < 43 ? 2 : 0);
            track.NotesData.push_back(note);
        }
        speed_ = settings_->PlatformStep * static_cast<float>(kBpm) / 60.0f;
        spawner_->Prepare(track, kSongSeconds + 1.0f, speed_);
        levelLength_ = spawner_->LevelLength();
        context_->Step();  // frame 1: a frame number that FrameSkipRate may skip
    }
    ~TrackScene() {
        context_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The game controller's two calls for the hero at `z`.
    bool Frame(float z) {
        float begin = 0, end = 0;
        bool hoops = false;
        bool hop = spawner_->CustomUpdate(z, begin, end, passed_, hoops);
        bool ended = spawner_->UpdateBlockStates(z, Loops(z));
        return hop ^ ended;
    }
    int32_t Loops(float z) const { return static_cast<int32_t>(std::floor(z / levelLength_)); }

    float Step() const { return speed_ * static_cast<float>(kFrameSeconds); }
    float LevelLength() const { return levelLength_; }
    Engine::Context& Context() { return *context_; }
    Lumenrun::KelSpawner& Spawner() { return *spawner_; }
    Lumenrun::Pool& Pool() { return *pool_; }

private:
    std::filesystem::path folder_;
    std::shared_ptr<Lumenrun::GameSettings> settings_;
    std::shared_ptr<Lumenrun::Pool> pool_;
    std::unique_ptr<Engine::Context> context_;
    Lumenrun::KelSpawner* spawner_ = nullptr;
    Lumenrun::LevelBlockPtr passed_;
    float speed_ = 0;
    float levelLength_ = 0;
};

// Frames whose number is not a multiple of FrameSkipRate: the hop update and the end check only.
// Every tenth frame the views are refreshed outside the timing, so the level repeats as in play.
void BM_FrameWithoutViewRefresh(benchmark::State& state) {
    TrackScene scene(1 << 30);
    float z = 0;
    int frame = 0;
    for (auto _ : state) {
        z += scene.Step();
        benchmark::DoNotOptimize(scene.Frame(z));
        if (++frame % 10 == 0) {
            state.PauseTiming();
            scene.Spawner().HideShowMoveBlocks(z, scene.Loops(z));
            scene.Context().Step();
            state.ResumeTiming();
        }
    }
    state.counters["blocks"] = static_cast<double>(scene.Spawner().LevelBlocks.size());
}
BENCHMARK(BM_FrameWithoutViewRefresh);

// Every frame refreshes the views: the walk over all blocks, views given and taken back. The
// engine's frame (tweens of the new views) runs outside the timing.
void BM_FrameWithViewRefresh(benchmark::State& state) {
    TrackScene scene(1);
    float z = 0;
    for (auto _ : state) {
        z += scene.Step();
        benchmark::DoNotOptimize(scene.Frame(z));
        state.PauseTiming();
        scene.Context().Step();
        state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(scene.Spawner().LevelBlocks.size());
    state.counters["views"] = static_cast<double>(scene.Spawner().LevelBlocksTransformsMap.size());
}
BENCHMARK(BM_FrameWithViewRefresh)->Unit(benchmark::kMicrosecond);

// Ten loops of the song at 60 frames per second with the default FrameSkipRate: live views, copies
// made by the pool and game objects in the world, at the end of the first loop and overall.
void BM_TenLoopsLiveViews(benchmark::State& state) {
    for (auto _ : state) {
        TrackScene scene(10);
        const Engine::Template& tile = *scene.Spawner().PlatformPrefab;
        std::size_t mostViews = 0;
        std::size_t objectsAfterFirstLoop = 0;
        std::size_t tilesMadeAfterFirstLoop = 0;
        const float end = 10 * scene.LevelLength();
        bool firstLoopDone = false;
        for (float z = 0; z < end; z += scene.Step()) {
            scene.Frame(z);
            scene.Context().Step();
            const auto& s = scene.Spawner();
            mostViews =
                std::max(mostViews, s.LevelBlocksTransformsMap.size() + s.FakeBlocksTransformsMap.size());
            if (!firstLoopDone && z >= scene.LevelLength()) {
                firstLoopDone = true;
                objectsAfterFirstLoop = scene.Context().Objects().ObjectCount();
                tilesMadeAfterFirstLoop = scene.Pool().MadeCount(tile);
            }
        }
        state.counters["most_views"] = static_cast<double>(mostViews);
        state.counters["objects_loop1"] = static_cast<double>(objectsAfterFirstLoop);
        state.counters["objects_loop10"] = static_cast<double>(scene.Context().Objects().ObjectCount());
        state.counters["tiles_made_loop1"] = static_cast<double>(tilesMadeAfterFirstLoop);
        state.counters["tiles_made_loop10"] = static_cast<double>(scene.Pool().MadeCount(tile));
    }
}
BENCHMARK(BM_TenLoopsLiveViews)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
