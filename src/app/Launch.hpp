// Start-up of the game executable: the command line, the engine's context and the first scene.
//
//   glowdash [--headless] [--frames N] [--frame-ms F] [--data-dir DIR] [--seed N]
//            [--screenshot FILE]
//            [--song ID [--autoplay] [--accuracy P] [--loops N]] [--help]
//
// - Without `--headless` the game opens its window (no display: an error, exit 1); with it, it
//   runs without window or display and needs `--frames N` or `--autoplay`, which end the run.
// - `--screenshot FILE` (needs `--frames N`) writes what frame N shows as a PNG: drawn offscreen
//   with the software renderer in headless runs, read from the window otherwise. With
//   `--autoplay` it is frame N of the bot's run (the result line is printed when the run ended by
//   then; a run still going is no failure).
// - `--frames N` runs N frames and exits 0; without it the game runs until interrupted
//   (SIGINT/SIGTERM) or until the game quits.
// - `--frame-ms F` fixes every frame's duration to F milliseconds (default for headless runs:
//   1000/60); windowed runs without it measure real frame durations.
// - `--data-dir DIR` chooses the persistent data folder (else the environment, see DataFolder).
// - `--seed N` seeds the engine's random generator.
// - `--song ID` opens the play scene with that catalogue song; `--autoplay` lets a bot play it,
//   onto each tile's centre with probability `--accuracy P` (0..1, default 1), and prints the
//   run's result as one JSON line (with a window: the bot plays in it, with sound, and the game
//   exits with the result at the end of the run); `--loops N` sets the extra passes of the level
//   (default 0 with autoplay, else endless). A song that cannot be played prints the error and
//   exits 1.
// - `--help` (or `-h`) prints `Help()`, one line per option, and exits 0.
// Bad arguments print one line on stderr and exit 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Context;
}

namespace Glowdash::App {

inline constexpr const char* StartSceneName = "Start";

struct LaunchOptions {
    bool headless = false;
    bool help = false;
    std::optional<int64_t> frames;
    std::optional<double> frameMs;
    std::optional<std::string> dataDir;
    std::optional<uint64_t> seed;
    std::optional<std::string> screenshot;
    // Play this catalogue song at once.
    std::optional<std::string> song;
    bool autoplay = false;
    std::optional<float> accuracy;
    std::optional<int32_t> loops;
};

// Throws std::invalid_argument with a one-line message.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args);

// The options, one line each, from the same table the parser reads.
std::string Help();

// Registers the game's scenes on a context.
void RegisterScenes(Engine::Context& context);

// Runs the game; returns the process exit code.
int Run(const LaunchOptions& options);

}  // namespace Glowdash::App
