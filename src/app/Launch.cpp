#include "app/Launch.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/DemoLane.hpp"
#include "app/PlayScene.hpp"
#include "core/Session.hpp"

#include "app/DemoLane.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/DataFolder.hpp"
#include "platform/engine/FrameLoop.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/GameWindow.hpp"
#include "platform/render/Offscreen.hpp"
#include "save/DataSaver.hpp"

namespace Glowdash::App {

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int) {
    stopRequested.store(true);
}

template <class T>
T ParseInteger(const std::string& flag, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        throw std::invalid_argument(flag + " needs a whole number, got '" + text + "'");
    return value;
}

double ParseMilliseconds(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value) || value <= 0 || value > 60000)
        throw std::invalid_argument("--frame-ms needs a duration above 0 and at most 60000, got '" + text +
                                    "'");
    return value;
}

float ParseFraction(const std::string& flag, const std::string& text) {
    std::size_t used = 0;
    double value = -1;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value) || value < 0 || value > 1)
        throw std::invalid_argument(flag + " needs a value from 0 to 1, got '" + text + "'");
    return static_cast<float>(value);
}

// Prints how an autoplay run ended: the result on stdout (0), or the error on stderr (1).
int ReportAutoplay(const AutoplayOutcome& outcome, const std::string& unfinished) {
    if (outcome.error) {
        std::cerr << "glowdash: " << *outcome.error << '\n';
        return 1;
    }
    if (!outcome.done) {
        std::cerr << "glowdash: " << unfinished << '\n';
        return 1;
    }
    std::cout << outcome.result.dump() << std::endl;
    return 0;
}

// Draws the current frame offscreen and writes it as a PNG; throws on failure.
void SaveHeadlessScreenshot(Engine::Context& context, const std::string& file) {
    Engine::SaveFramePng(context, file);
    Engine::Log::Info("Screenshot saved: " + file);
}

// Steps a headless autoplay run until its result (or error) is there. With a screenshot, the run
// goes on to frame N whatever happens and writes it; a run not over by then is no failure.
int RunAutoplay(Engine::Context& context, const AutoplayOutcome& outcome, std::optional<int64_t> frames,
                const std::optional<std::string>& screenshot) {
    // An hour of frames unless told otherwise: an endless run must still end.
    const int64_t limit = frames.value_or(60LL * 60 * 60);
    const bool toTheFrame = screenshot && frames;
    for (int64_t i = 0; i < limit && (toTheFrame || !outcome.done) && !context.QuitRequested(); ++i)
        context.Step();
    if (toTheFrame) {
        SaveHeadlessScreenshot(context, *screenshot);
        if (!outcome.done && !outcome.error) return 0;
    }
    return ReportAutoplay(outcome, "the run did not end within " + std::to_string(limit) + " frames");
}

// One row per option: the parser and the help text both read this table.
struct OptionRow {
    const char* flag;
    const char* value;  // the value's name in the help, or null for a switch
    const char* help;
    void (*apply)(LaunchOptions& o, const std::string& flag, const std::string& value);
};

const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> rows = {
        {"--headless", nullptr, "run without window or display (needs --frames N or --autoplay)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.headless = true; }},
        {"--frames", "N", "run N frames, then exit 0",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             const auto n = ParseInteger<int64_t>(flag, v);
             if (n < 0) throw std::invalid_argument("--frames needs a count of 0 or more");
             o.frames = n;
         }},
        {"--frame-ms", "F", "fix every frame to F milliseconds (headless default: 1000/60)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             o.frameMs = ParseMilliseconds(v);
         }},
        {"--data-dir", "DIR", "keep the save, preferences and song cache in DIR",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--data-dir needs a folder");
             o.dataDir = v;
         }},
        {"--seed", "N", "seed the random generator (a reproducible run)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             o.seed = ParseInteger<uint64_t>(flag, v);
         }},
        {"--screenshot", "FILE",
         "write what frame N shows as a PNG (needs --frames N; with --autoplay, of the bot's run)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--screenshot needs a file");
             o.screenshot = v;
         }},
        {"--song", "ID", "play a catalogue song or an own track (user_0, user_1, ...)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--song needs a song identifier");
             o.song = v;
         }},
        {"--autoplay", nullptr, "let a bot play the song and print the run's result as JSON",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.autoplay = true; }},
        {"--accuracy", "P", "the bot hits a tile's centre with probability P (0..1, default 1)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             o.accuracy = ParseFraction(flag, v);
         }},
        {"--loops", "N", "extra passes of the level (-1: endless; default 0 with --autoplay, else -1)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             const auto n = ParseInteger<int32_t>(flag, v);
             if (n < -1) throw std::invalid_argument("--loops needs -1 (endless) or more");
             o.loops = n;
         }},
        {"--help", nullptr, "print this help and exit (also -h)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.help = true; }},
    };
    return rows;
}

const OptionRow* FindOption(const std::string& flag) {
    const std::string name = flag == "-h" ? "--help" : flag;
    for (const OptionRow& row : OptionTable())
        if (name == row.flag) return &row;
    return nullptr;
}

}  // namespace

std::string Help() {
    std::string text =
        "usage: glowdash [OPTION]...\n"
        "Without options, opens a window on the first catalogue song.\n"
        "Options:\n";
    for (const OptionRow& row : OptionTable()) {
        std::string left = std::string("  ") + row.flag + (row.value ? std::string(" ") + row.value : "");
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = FindOption(a);
        if (row == nullptr) throw std::invalid_argument("unknown argument '" + a + "'");
        if (row->value != nullptr && i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        row->apply(o, a, row->value != nullptr ? args[++i] : std::string());
    }
    if (o.help) return o;
    if ((o.autoplay || o.accuracy || o.loops) && !o.song)
        throw std::invalid_argument("--autoplay, --accuracy and --loops need --song");
    if (o.accuracy && !o.autoplay) throw std::invalid_argument("--accuracy needs --autoplay");
    if (o.screenshot && !o.frames) throw std::invalid_argument("--screenshot needs --frames N");
    // Nothing would end such a run: there is no window to close and no bot to finish a song.
    if (o.headless && !o.frames && !o.autoplay)
        throw std::invalid_argument("--headless needs --frames N or --song ID --autoplay to end");
    return o;
}

void RegisterScenes(Engine::Context& context) {
    // Until the start-up flow and the play scene arrive, the start scene shows the demo lane.
    context.Scenes().Register(StartSceneName, [](Engine::Context& ctx) {
        ctx.CreateGameObject("StartScene");
        Lumenrun::BuildDemoLane(ctx);
    });
}

int Run(const LaunchOptions& options) {
    // Last of all, after the context and the window: the media layer's own shutdown.
    struct PlatformShutdown {
        ~PlatformShutdown() { Engine::ShutdownPlatform(); }
    } platformShutdown;
    Engine::ContextOptions engine;
    try {
        engine.dataFolder = Engine::ResolveDataFolder(options.dataDir);
    } catch (const std::exception& e) {
        std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    }
    if (options.frameMs)
        engine.fixedFrameSeconds = *options.frameMs / 1000.0;
    else if (options.headless)
        engine.fixedFrameSeconds = 1.0 / 60.0;
    engine.seed = options.seed;
    engine.headless = options.headless;

    try {
        // Every random draw of the game comes from the context's generator, seeded by --seed.
        Engine::Context context(engine);
        // The save store of this run, over the context's data folder.
        Lumenrun::DataSaver::Install(context.DataFolder());
        RegisterScenes(context);
        AutoplayOutcome outcome;
        // An interactive window without a song named plays the catalogue's first song (the
        // tutorial); runs of a set number of frames keep the start scene.
        std::optional<std::string> song = options.song;
        if (!song && !options.headless && !options.frames) song = FirstCatalogueSong(context);
        if (song) {
            std::optional<AutoplayOptions> bot;
            if (options.autoplay) bot = AutoplayOptions{options.accuracy.value_or(1.0f), std::nullopt};
            RegisterPlayScene(context, bot, options.autoplay ? &outcome : nullptr);
            Lumenrun::Session& session = Lumenrun::Session::Instance();
            session.SelectedSongId = *song;
            session.AdditionalLoopCount = options.loops.value_or(options.autoplay ? 0 : -1);
        }
        context.LoadScene(song ? PlaySceneName() : std::string(StartSceneName));
        context.Scenes().ApplyPending();
        if (options.song && options.autoplay && options.headless) {
            const int code = RunAutoplay(context, outcome, options.frames, options.screenshot);
            context.Quit();
            return code;
        }
        Engine::Log::Info("glowdash " GLOWDASH_VERSION " started in " + engine.dataFolder.string() +
                          (options.headless ? " (headless)" : ""));

        std::unique_ptr<Engine::GameWindow> window;
        if (!options.headless) {
            try {
                window = std::make_unique<Engine::GameWindow>(context);
            } catch (const std::exception& e) {
                std::cerr << "glowdash: " << e.what() << " (--headless runs without a display)\n";
                return 1;
            }
        }
        Engine::FrameLoop loop(context, window.get());
        const bool windowedAutoplay = options.song && options.autoplay;
        stopRequested.store(false);
        // A watched bot run ends with its result, like a headless one.
        if (windowedAutoplay)
            context.AddFrameHook([&outcome](Engine::Context&) {
                if (outcome.done) stopRequested.store(true);
            });
        if (windowedAutoplay && !options.frames) {
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
            loop.RunUntilStopped(stopRequested);
            return ReportAutoplay(outcome, "the run was stopped before its end");
        }
        if (options.frames) {
            if (window && options.screenshot) window->ScreenshotAtFrame(*options.frames, *options.screenshot);
            loop.RunFrames(*options.frames);
            if (!window && options.screenshot) SaveHeadlessScreenshot(context, *options.screenshot);
            context.Quit();
        } else {
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
            loop.RunUntilStopped(stopRequested);
        }
        Engine::Log::Info("glowdash stopped after " + std::to_string(context.GetTime().FrameCount()) +
                          " frames");
    } catch (const std::exception& e) {
        std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace Glowdash::App
