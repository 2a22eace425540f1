// Start-up of the game executable: the command line, the engine's context and the first scene.
//
//   glowdash [--headless] [--frames N] [--frame-ms F] [--data-dir DIR] [--seed N]
//            [--screenshot FILE] [--size WxH] [--no-ads] [--dev] [--scene NAME] [--script FILE]
//            [--renderer gl|software] [--vsync on|off] [--frame-cap N]
//            [--song ID [--autoplay] [--accuracy P | --skill novice|casual|expert] [--loops N]]
//            [--version] [--help]
//
// The game starts in the start scene, which starts the outside services' local stand-ins (made
// after the context, destroyed before it; analytics in "analytics.jsonl" of the data folder) and
// opens the menu. Remote configuration comes from $GLOWDASH_REMOTE_CONFIG_URL (http(s)) when set,
// else "remote_config.json" of the data folder when present, else the built-in values.
// - `--no-ads` leaves the ad mediator uninitialised: no ad is ever available (for development).
// - `--dev` (or GLOWDASH_DEV=1) turns on the developer tools (DevConsole): F1 or the backquote key
//   opens the console, F3 shows the frame rate; without it those keys do nothing.
// - `--scene NAME` starts in that registered scene instead (e.g. "DemoLane").
// - `--script FILE` runs a script of interface commands (see ScriptRunner): the game exits 0
//   after its last command, or 1 at the first failed one with one stderr line naming it. With
//   `--autoplay` the bot plays every song the script opens, and the result panel is shown.
//
// - Without `--headless` the game opens its window (no display: an error, exit 1); with it, it
//   runs without window or display and needs `--frames N`, `--autoplay` or `--script`, which end
//   the run.
// - `--screenshot FILE` (needs `--frames N`) writes what frame N shows as a PNG: drawn offscreen
//   with the software renderer in headless runs, read from the window otherwise. With
//   `--autoplay` it is frame N of the bot's run (the result line is printed when the run ended by
//   then; a run still going is no failure).
// - `--size WxH` opens the window at that size (headless: draws the screen at that size).
// - `--renderer gl|software`: the window draws with OpenGL by default (falling back to SDL's
//   renderer with one log line when no GL 3.3 context can be made; taking SDL's software
//   renderer, with one log line, when the GL driver rasterises on the processor, where that is
//   faster); `gl` forces OpenGL, `software` keeps SDL's renderer. Headless screenshots use SDL's software
//   renderer unless `gl` is given (EGL without a display, falling back the same way).
// - `--vsync on|off` and `--frame-cap N` (frames per second, 0 = none) override the stored
//   display settings (preferences "VSync", "FrameCap") for the run; the window's loop paces to
//   the display's refresh rate, at least the game's target frame rate, at most the cap.
// - `--frames N` runs N frames and exits 0; without it the game runs until interrupted
//   (SIGINT/SIGTERM) or until the game quits.
// - `--frame-ms F` fixes every frame's duration to F milliseconds (default for headless runs:
//   1000/60); windowed runs without it measure real frame durations.
// - `--data-dir DIR` chooses the persistent data folder (else the environment, see DataFolder).
// - `--seed N` seeds the engine's random generator.
// - `--song ID` opens the play scene with that catalogue song; `--autoplay` lets a bot play it,
//   onto each tile's centre with probability `--accuracy P` (0..1, default 1), or like a person
//   of `--skill` (reaction delay, aim error, movement time: AutoplayBot.hpp; the same `--seed`
//   gives the same level and the same person), and prints the run's result as one JSON line
//   (with a window: the bot plays in it, with sound, and the game exits with the result at the
//   end of the run); `--loops N` sets the extra passes of the level (default 0 with autoplay,
//   else endless). A song that cannot be played prints the error and exits 1. The bot answers a
//   second chance through its screen: it cancels, or with `--autoplay-continue` watches the
//   stand-in video and continues; with `--script` it leaves the answer to the script.
//   `--miss-at F` makes it miss the first tile past fraction F of the level (tests).
// - `--help` (or `-h`) prints `Help()`, one line per option, and exits 0; `--version` prints
//   `Version()` ("glowdash X.Y.Z") and exits 0.
// - The game's data is Engine::Resources::RequireDefaultRoot(): when it is missing, the run prints
//   "glowdash: game data not found in ...; set GLOWDASH_ASSETS_DIR" and exits 1.
// Bad arguments print one line on stderr and exit 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoplayBot.hpp"
#include "app/SceneFlow.hpp"

namespace Engine {
class Context;
}

namespace Glowdash::App {

struct LaunchOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::optional<int64_t> frames;
    std::optional<double> frameMs;
    std::optional<std::string> dataDir;
    std::optional<uint64_t> seed;
    std::optional<std::string> screenshot;
    // Play this catalogue song at once.
    std::optional<std::string> song;
    bool autoplay = false;
    std::optional<float> accuracy;
    std::optional<Skill> skill;
    bool autoplayContinue = false;
    std::optional<float> missAt;
    std::optional<int32_t> loops;
    bool noAds = false;
    bool dev = false;
    std::optional<std::string> scene;
    std::optional<std::string> script;
    std::optional<std::pair<int32_t, int32_t>> size;
    // A content-tool run (GameSettings.IsContentTool).
    bool contentTool = false;
    // "gl" or "software"; none: the window chooses (`WindowRenderer::Auto`), SDL's software
    // renderer headless.
    std::optional<std::string> renderer;
    // Override the stored display settings (FramePacing) for this run.
    std::optional<bool> vsync;
    std::optional<int> frameCap;
};

// Throws std::invalid_argument with a one-line message.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args);

// The options, one line each, from the same table the parser reads.
std::string Help();
std::string Version();

// Runs the game; returns the process exit code.
int Run(const LaunchOptions& options);

}  // namespace Glowdash::App
