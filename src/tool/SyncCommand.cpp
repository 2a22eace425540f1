/*
 * Adds `sync-report`, which measures each chosen song at each chosen frame rate and prints one
 * JSON row for each pair. A pair takes two runs of `MeasureSync`, one with the extra loops and one
 * with a miss, and its row combines figures from both. The rows are printed together at the end,
 * so a failure in one pair means that none are printed.
 */
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/SyncMeasure.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/QuietStandardError.hpp"

namespace Glowdash::Tool {

namespace {

// Rounds to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35. `std::round` takes
// halves away from zero, so negative values round the same way as positive ones.
double Ms(double v) {
    return std::round(v * 100) / 100;
}

// The counts go out as they are and only the times are rounded. The ordered type prints the keys
// in the order set here.
nlohmann::ordered_json Figures(const App::SyncFigures& f) {
    nlohmann::ordered_json out;
    out["landings"] = f.landings;
    out["unpaired"] = f.unpaired;
    out["meanMs"] = Ms(f.meanMs);
    out["p95Ms"] = Ms(f.p95Ms);
    out["maxMs"] = Ms(f.maxMs);
    out["biasMs"] = Ms(f.biasMs);
    return out;
}

}  // namespace

void RegisterSyncCommands(CLI::App& app) {
    struct Options {
        // Values given on the command line replace these lists instead of adding to them. With the
        // defaults, two songs at four rates make eight rows from sixteen measurements.
        std::vector<std::string> songs{"click", "first_light"};
        std::vector<double> fps{30, 60, 120, 144};
        int loops = 2;
        float missAt = 0.5f;
        int offset = 0;
        double seconds = 0;
    };
    auto o = std::make_shared<Options>();
    auto* sync = app.add_subcommand(
        "sync-report",
        "play songs headless through the play scene and print how far landings are from the heard notes");
    sync->add_option("--song", o->songs, "\"click\" or catalogue song ids (default: click first_light)");
    sync->add_option("--fps", o->fps, "fixed frame rates (default: 30 60 120 144)");
    sync->add_option("--loops", o->loops, "additional, faster passes of the first run (default 2)");
    sync->add_option("--second-chance", o->missAt, "fraction of the level where the second run misses (0.5)");
    sync->add_option("--offset", o->offset, "audioOffsetMs of the runs (default 0)")
        ->check(CLI::Range(-500, 500));
    sync->add_option("--seconds", o->seconds, "cut each song to this many seconds (default: whole)");
    sync->callback([o] {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& song : o->songs) {
            for (const double fps : o->fps) {
                // Made anew for each pair, because the second run below changes `loops` and sets
                // `missAt`, which must not carry over.
                App::SyncOptions run;
                run.song = song;
                run.fps = fps;
                run.audioOffsetMs = o->offset;
                run.maxSeconds = o->seconds;
                run.loops = o->loops;
                App::SyncReport loops;
                App::SyncReport chance;
                {
                    // The inner block brings standard error back as soon as both runs are done. An
                    // exception from a run restores it too while unwinding, so `main` can still
                    // print the failure.
                    QuietStandardError quiet;
                    loops = App::MeasureSync(run);
                    // The second run reuses the song, rate, offset and length, but swaps the loops
                    // for a miss, so the two effects are measured apart.
                    run.loops = 0;
                    run.missAt = o->missAt;
                    chance = App::MeasureSync(run);
                }
                // `MeasureSync` hands back these errors as text in the report, so they have to be
                // checked before any figures are used. `std::to_string` writes a rate of 60 as
                // 60.000000.
                if (!loops.error.empty()) Fail(song + " at " + std::to_string(fps) + " fps: " + loops.error);
                if (!chance.error.empty())
                    Fail(song + " at " + std::to_string(fps) + " fps: " + chance.error);
                nlohmann::ordered_json row;
                row["song"] = song;
                row["fps"] = fps;
                // The first two groups come from the looping run and `secondChance` from the
                // other; the onsets and the frame mean describe the looping run only.
                row["rate1"] = Figures(loops.rateOne);
                row["loops"] = Figures(loops.raised);
                row["secondChance"] = Figures(chance.afterSecondChance);
                row["onsets"] = loops.onsets;
                row["frameMeanMs"] = Ms(loops.frameMeanMs);
                out.push_back(row);
            }
        }
        std::cout << Dump(out, 2) << '\n';
    });
}

}  // namespace Glowdash::Tool
