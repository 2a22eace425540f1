// Rendering the demo songs: every content-src/*.mid synthesized, measured (the feature vector
// `glowdash-tool content render` prints) and encoded to Ogg Vorbis, one after the other on one
// thread, and one thread per song as the build renders them (one `content render` per song, run
// side by side). The build's budget: the whole render under 60 s on 2 cores (run it under
// `taskset -c 0,1`).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "content/demo/SongFeatures.hpp"
#include "content/demo/SongScore.hpp"
#include "content/demo/SongSynth.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> DemoSongs() {
    std::vector<fs::path> songs;
    for (const auto& entry :
         fs::directory_iterator(fs::path(GLOWDASH_SOURCE_ASSETS) / ".." / "content-src")) {
        if (entry.path().extension() == ".mid") songs.push_back(entry.path());
    }
    return songs;
}

void BM_SynthesizeAllDemoSongs(benchmark::State& state) {
    const auto songs = DemoSongs();
    double seconds = 0;
    for (auto _ : state) {
        seconds = 0;
        for (const auto& song : songs) {
            const auto score = Lumenrun::Demo::Score::FromMidi(Engine::FileSystem::ReadBytes(song));
            const auto audio = Lumenrun::Demo::RenderScore(score);
            seconds += static_cast<double>(audio.Frames()) / audio.sampleRate;
            benchmark::DoNotOptimize(audio.samples.data());
        }
    }
    state.counters["songs"] = static_cast<double>(songs.size());
    state.counters["audioSeconds"] = seconds;
}
BENCHMARK(BM_SynthesizeAllDemoSongs)->Unit(benchmark::kSecond)->Iterations(1);

void RenderToOgg(const fs::path& song, const fs::path& out) {
    const auto score = Lumenrun::Demo::Score::FromMidi(Engine::FileSystem::ReadBytes(song));
    const auto audio = Lumenrun::Demo::RenderScore(score);
    benchmark::DoNotOptimize(Lumenrun::Demo::MeasureFeatures(audio));
    Engine::WriteAudioFile((out / song.stem()).string() + ".ogg", Engine::AudioFileFormat::Ogg, 2,
                           audio.sampleRate, audio.samples);
}

void BM_RenderAllDemoSongsToOgg(benchmark::State& state) {
    const auto songs = DemoSongs();
    const fs::path out = fs::temp_directory_path() / "glowdash_demo_bench";
    fs::create_directories(out);
    const bool parallel = state.range(0) != 0;
    for (auto _ : state) {
        if (parallel) {
            std::vector<std::thread> threads;
            for (const auto& song : songs) threads.emplace_back(RenderToOgg, song, out);
            for (auto& t : threads) t.join();
        } else {
            for (const auto& song : songs) RenderToOgg(song, out);
        }
    }
    fs::remove_all(out);
    state.counters["songs"] = static_cast<double>(songs.size());
}
BENCHMARK(BM_RenderAllDemoSongsToOgg)
    ->ArgName("parallel")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
