// A play-scene frame without rendering (game controller, block track, colour drift, effects and the
// song's background theme with its equalizers, sound engine bookkeeping, the bot's steering) on a
// 3-minute song of 360 notes, the level repeating without end; one run per background theme.
#include <benchmark/benchmark.h>

#include <string>

#include "support/PlayBench.hpp"

namespace {

using BenchSupport::PlayBench;

void BM_PlaySceneFrame(benchmark::State& state) {
    const auto theme = static_cast<Lumenrun::BackgroundType>(state.range(0));
    state.SetLabel(std::string(Lumenrun::BackgroundTypeName(theme)));
    PlayBench scene(theme);
    if (!scene.Playing()) {
        state.SkipWithError("the song did not start");
        return;
    }
    if (!scene.ShowsTheme(theme)) {
        state.SkipWithError("the effects do not show the song's theme");
        return;
    }
    for (auto _ : state) scene.Step();
    if (!scene.Playing()) state.SkipWithError("the run ended during the benchmark");
}
BENCHMARK(BM_PlaySceneFrame)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
