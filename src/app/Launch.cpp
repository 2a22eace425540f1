/*
 * Turns the command line into LaunchOptions and runs the game with them to an exit code.
 * ParseLaunchOptions applies one table row per argument and then checks the combinations, and Run
 * relies on those checks. Run builds the pieces in order: folder lock, context, services, scenes,
 * first scene, then a window if wanted. From there a headless bot or script run steps the context
 * itself, while the other runs go through FrameLoop. AutoplayOutcome carries a bot's result back
 * to the reports, and `stopRequested` links signals and the end of a watched bot run to the loop.
 */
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

#include "app/AdOverlayView.hpp"
#include "app/DevConsole.hpp"
#include "app/NumberText.hpp"
#include "app/PlayScene.hpp"
#include "app/ScriptRunner.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/DataFolder.hpp"
#include "platform/engine/DataFolderLock.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/FrameLoop.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/render/GameWindow.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/sdk/LocalSdks.hpp"
#include "save/DataSaver.hpp"

namespace Glowdash::App {

namespace {

// Shared by the signal handler, the frame hook in Run and the frame loop. It is process-wide, so
// Run clears it before use.
std::atomic<bool> stopRequested{false};

// Does no more than set the flag, as very little is allowed inside a signal handler. The loop then
// ends normally, and Run still reports and destroys its objects in order.
extern "C" void OnStopSignal(int) {
    stopRequested.store(true);
}

template <class T>
T ParseInteger(const std::string& flag, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: \"12x\" stops early at the x and is refused, as are empty
    // text, a leading space or plus sign, and a value too large for T. With an unsigned T a minus
    // sign is refused too.
    if (ec != std::errc{} || end != text.data() + text.size())
        throw std::invalid_argument(flag + " needs a whole number, got '" + text + "'");
    return value;
}

double ParseMilliseconds(const std::string& text) {
    const std::optional<double> value = ParseFiniteNumber(text);
    // Zero is refused because a frame of no length would never advance the game's time; the upper
    // bound is one minute per frame.
    if (!value || *value <= 0 || *value > 60000)
        throw std::invalid_argument("--frame-ms needs a duration above 0 and at most 60000, got '" + text +
                                    "'");
    return *value;
}

float ParseFraction(const std::string& flag, const std::string& text) {
    const std::optional<double> value = ParseFiniteNumber(text);
    // Both ends are accepted, so 0 and 1 are valid probabilities and positions.
    if (!value || *value < 0 || *value > 1)
        throw std::invalid_argument(flag + " needs a value from 0 to 1, got '" + text + "'");
    return static_cast<float>(*value);
}

// Prints how an autoplay run ended: the result on stdout (0), or the error on stderr (1). The
// run's save is written on the save store's thread: the result's "saved" is that write's outcome,
// taken once every write has finished and reported back.
int ReportAutoplay(Engine::Context& context, AutoplayOutcome& outcome, const std::string& unfinished) {
    // An error is reported ahead of everything else, even when the outcome is also marked done.
    if (outcome.error) {
        std::cerr << "glowdash: " << *outcome.error << '\n';
        return 1;
    }
    if (!outcome.done) {
        std::cerr << "glowdash: " << unfinished << '\n';
        return 1;
    }
    // The order matters: Flush waits for the writes, RunQueued then runs what they queued for the
    // main thread, and only after that is LastSaveError up to date. Read earlier, it could report
    // \"saved\": true for a write that fails.
    Lumenrun::DataSaver::Instance().Flush();
    context.MainThread().RunQueued();
    const std::optional<std::string>& saveError = Lumenrun::Session::Instance().LastSaveError;
    outcome.result["saved"] = !saveError.has_value();
    // The result is printed even when the save failed, so a caller still gets the JSON, with
    // \"saved\" false and exit code 1.
    std::cout << outcome.result.dump() << std::endl;
    // A result that could not be saved is lost: no success.
    if (!saveError) return 0;
    std::cerr << "glowdash: progress could not be saved: " << *saveError << '\n';
    return 1;
}

// Draws the current frame offscreen (with OpenGL for `--renderer gl`) and writes it as a PNG;
// throws on failure.
void SaveHeadlessScreenshot(Engine::Context& context, const std::string& file, bool opengl) {
    Engine::SaveFramePng(context, file, opengl);
    Engine::Log::Info("Screenshot saved: " + file);
}

// Steps a headless autoplay run until its result (or error) is there. With a screenshot, the run
// goes on to frame N whatever happens and writes it; a run not over by then is no failure.
int RunAutoplay(Engine::Context& context, AutoplayOutcome& outcome, std::optional<int64_t> frames,
                const std::optional<std::string>& screenshot, bool opengl) {
    // An hour of frames unless told otherwise: an endless run must still end.
    const int64_t limit = frames.value_or(60LL * 60 * 60);
    // With both a frame number and a screenshot the loop does not stop at the bot's result: for
    // --frames 600 and a run over at frame 400, the remaining 200 frames are still stepped so that
    // the picture shows frame 600. The default limit of 60 x 60 x 60 is 216000 frames.
    const bool toTheFrame = screenshot && frames;
    for (int64_t i = 0; i < limit && (toTheFrame || !outcome.done) && !context.QuitRequested(); ++i)
        context.Step();
    if (toTheFrame) {
        SaveHeadlessScreenshot(context, *screenshot, opengl);
        // Just the unfinished run is excused here; an error or a finished run still goes through
        // the report below.
        if (!outcome.done && !outcome.error) return 0;
    }
    return ReportAutoplay(context, outcome,
                          "the run did not end within " + std::to_string(limit) + " frames");
}

// How a script run ended: 0 after its last command, else 1 with the failure on stderr.
int ReportScript(const ScriptRunner& runner, int64_t frames) {
    // Checked before Finished, so that a failed command yields its own message and not the one
    // about running out of frames.
    if (runner.Failed()) {
        std::cerr << "glowdash: " << *runner.Error() << '\n';
        return 1;
    }
    if (!runner.Finished()) {
        std::cerr << "glowdash: the script did not end within " << frames << " frames\n";
        return 1;
    }
    return 0;
}

// What writes killed in an earlier run left behind; only this run writes here now (the lock).
void RemoveLeftoverWrites(const std::filesystem::path& dataFolder) {
    int removed = 0;
    // Each folder has its own try, so a failure in the first does not keep the second from being
    // cleaned, and neither stops the launch.
    for (const std::filesystem::path& folder : {dataFolder, dataFolder / "tracks"}) {
        try {
            removed += Engine::FileSystem::RemoveLeftoverTemporaries(folder);
        } catch (const Engine::FileError& e) {
            Engine::Log::Warning(std::string("Leftover temporary files not removed: ") + e.what());
        }
    }
    if (removed > 0)
        Engine::Log::Info("Removed " + std::to_string(removed) + " temporary files of interrupted writes");
}

// One row per option: the parser and the help text both read this table.
struct OptionRow {
    const char* flag;
    const char* value;  // the value's name in the help, or null for a switch
    const char* help;
    void (*apply)(LaunchOptions& o, const std::string& flag, const std::string& value);
};

const std::vector<OptionRow>& OptionTable() {
    // Built on the first call and kept for the whole process, which is why FindOption may return
    // pointers into it. The order of the rows is the order of the help text.
    static const std::vector<OptionRow> rows = {
        {"--headless", nullptr, "run without window or display (needs --frames N, --script or --autoplay)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.headless = true; }},
        {"--frames", "N", "run N frames, then exit 0",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             const auto n = ParseInteger<int64_t>(flag, v);
             // Zero is allowed: the run is set up and ends without stepping a frame.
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
             // Parsed as unsigned, so the full 64-bit range is available and a negative seed is
             // refused.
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
        {"--skill", "S", "the bot plays like a novice, casual or expert player (not with --accuracy)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             o.skill = ParseSkill(v);
             if (!o.skill)
                 throw std::invalid_argument("--skill needs novice, casual or expert, got '" + v + "'");
         }},
        {"--autoplay-continue", nullptr,
         "the bot takes every second chance, watching the stand-in video (default: it cancels)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.autoplayContinue = true; }},
        {"--miss-at", "F", "the bot misses the first tile past fraction F of the level (0..1; for tests)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             o.missAt = ParseFraction(flag, v);
         }},
        {"--loops", "N", "extra passes of the level (-1: endless; default 0 with --autoplay, else -1)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             const auto n = ParseInteger<int32_t>(flag, v);
             if (n < -1) throw std::invalid_argument("--loops needs -1 (endless) or more");
             o.loops = n;
         }},
        {"--no-ads", nullptr, "make ads unavailable (for development)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.noAds = true; }},
        {"--content-tool", nullptr,
         "a content-tool run: list the content server's songs and play them (GLOWDASH_CONTENT_TOOL_*)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.contentTool = true; }},
        {"--dev", nullptr, "developer tools: F1 or ` opens the console, F3 shows the frame rate",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.dev = true; }},
        {"--scene", "NAME", "start in the named scene (e.g. DemoLane) instead of the start scene",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--scene needs a scene name");
             o.scene = v;
         }},
        {"--script", "FILE", "run the interface commands of FILE, then exit (1 at a failed line)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--script needs a file");
             o.script = v;
         }},
        {"--size", "WxH", "window (or headless screen) size in pixels, e.g. 800x600 (default 1280x720)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             // Splits at the first x: \"800x600\" gives 800 and 600. In \"800x600x2\" the second
             // part is \"600x2\", which ParseInteger refuses, as it does an empty side.
             const std::size_t x = v.find('x');
             if (x == std::string::npos)
                 throw std::invalid_argument("--size needs WIDTHxHEIGHT, got '" + v + "'");
             const auto w = ParseInteger<int32_t>(flag, v.substr(0, x));
             const auto h = ParseInteger<int32_t>(flag, v.substr(x + 1));
             if (w < 320 || h < 240 || w > 7680 || h > 4320)
                 throw std::invalid_argument("--size needs 320x240 to 7680x4320, got '" + v + "'");
             o.size = std::pair{w, h};
         }},
        {"--renderer", "R",
         "draw with gl or software (SDL's renderer; default: gl unless it rasterises in software)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v != "gl" && v != "software")
                 throw std::invalid_argument("--renderer needs gl or software, got '" + v + "'");
             o.renderer = v;
         }},
        {"--vsync", "on|off", "wait for the display's vertical blank (default: the stored setting, on)",
         [](LaunchOptions& o, const std::string&, const std::string& v) {
             if (v != "on" && v != "off")
                 throw std::invalid_argument("--vsync needs on or off, got '" + v + "'");
             // The option stays empty unless the flag is given, so Run can tell \"off\" from \"not
             // said\" and fall back to the stored setting.
             o.vsync = v == "on";
         }},
        {"--frame-cap", "N", "at most N frames per second (0: no cap; default: the stored setting)",
         [](LaunchOptions& o, const std::string& flag, const std::string& v) {
             const auto n = ParseInteger<int32_t>(flag, v);
             if (n < 0 || n > 1000) throw std::invalid_argument("--frame-cap needs 0 to 1000");
             o.frameCap = n;
         }},
        {"--version", nullptr, "print the version and exit",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.version = true; }},
        {"--help", nullptr, "print this help and exit (also -h)",
         [](LaunchOptions& o, const std::string&, const std::string&) { o.help = true; }},
    };
    return rows;
}

const OptionRow* FindOption(const std::string& flag) {
    // The one alias. Other flags must match a row exactly, so \"--frames=5\" is an unknown
    // argument.
    const std::string name = flag == "-h" ? "--help" : flag;
    for (const OptionRow& row : OptionTable())
        if (name == row.flag) return &row;
    return nullptr;
}

}  // namespace

std::string Version() {
    // Adjacent string literals are joined at compile time, so GLOWDASH_VERSION must be defined as
    // a quoted literal.
    return "glowdash " GLOWDASH_VERSION "\n";
}

std::string Help() {
    std::string text =
        "usage: glowdash [OPTION]...\n"
        "Without options, opens the game's window: the start scene, then the menu.\n"
        "Options:\n";
    for (const OptionRow& row : OptionTable()) {
        std::string left = std::string("  ") + row.flag + (row.value ? std::string(" ") + row.value : "");
        // Pads the left part to 22 columns but keeps at least two spaces: \"  --frames N\" has 12
        // characters and is filled up to 22, while \"  --autoplay-continue\" has 21, grows to 23
        // and starts its help one column later.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

// Combinations are checked after all arguments have been read, so the order of the flags does not
// matter; when a flag is repeated, its last value stands.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = FindOption(a);
        if (row == nullptr) throw std::invalid_argument("unknown argument '" + a + "'");
        if (row->value != nullptr && i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        // The next argument is taken as the value whatever it looks like, which is what lets
        // \"--loops -1\" work. Advancing `i` here keeps the value from being read as a flag.
        row->apply(o, a, row->value != nullptr ? args[++i] : std::string());
    }
    // Leaves before the checks below, so \"--headless --help\" prints the help instead of
    // complaining about a missing --frames.
    if (o.help || o.version) return o;
    // Asks whether the options were given, not for their values: \"--loops 0\" needs a song too. A
    // script can stand in for the song with the bot options, but not with --loops.
    if ((o.loops || ((o.autoplay || o.accuracy || o.skill) && !o.script)) && !o.song)
        throw std::invalid_argument(
            "--autoplay, --accuracy, --skill and --loops need --song (--autoplay: or --script)");
    if (o.accuracy && !o.autoplay) throw std::invalid_argument("--accuracy needs --autoplay");
    if (o.skill && !o.autoplay) throw std::invalid_argument("--skill needs --autoplay");
    if (o.autoplayContinue && !o.autoplay)
        throw std::invalid_argument("--autoplay-continue needs --autoplay");
    if (o.missAt && !o.autoplay) throw std::invalid_argument("--miss-at needs --autoplay");
    if (o.missAt && o.skill) throw std::invalid_argument("--miss-at and --skill exclude each other");
    if (o.skill && o.accuracy) throw std::invalid_argument("--skill and --accuracy exclude each other");
    if (o.screenshot && !o.frames) throw std::invalid_argument("--screenshot needs --frames N");
    if (o.scene && o.song) throw std::invalid_argument("--scene and --song exclude each other");
    // Nothing would end such a run: there is no window to close and no bot or script to finish.
    if (o.headless && !o.frames && !o.autoplay && !o.script)
        throw std::invalid_argument(
            "--headless needs --frames N, --script FILE or --song ID --autoplay to end");
    return o;
}

// Locals are destroyed in reverse order, and the order of their declarations counts on it: the
// window goes before the context, the context before the folder lock, and the platform last.
// Returns 0 on success, 2 for an unknown scene and 1 for other failures.
int Run(const LaunchOptions& options) {
    // Last of all, after the context and the window: the media layer's own shutdown.
    struct PlatformShutdown {
        ~PlatformShutdown() { Engine::ShutdownPlatform(); }
    } platformShutdown;
    Engine::ContextOptions engine;
    try {
        engine.assetsRoot = Engine::Resources::RequireDefaultRoot();
        engine.dataFolder = Engine::ResolveDataFolder(options.dataDir);
    } catch (const std::exception& e) {
        std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    }
    // One game per data folder, for the whole run: a second one would lose the first one's results.
    std::optional<Engine::DataFolderLock> folderLock;
    try {
        folderLock = Engine::DataFolderLock::Acquire(engine.dataFolder);
    } catch (const Engine::DataFolderBusy& e) {
        // The box is for players who started the game without a terminal. A headless run never
        // tries it, and if it cannot be shown the message goes to stderr.
        if (options.headless || !Engine::ShowErrorBox(e.what()))
            std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    }
    // Must follow the lock: without it, these files could be the writes in progress of another
    // running game.
    RemoveLeftoverWrites(engine.dataFolder);
    // An explicit --frame-ms wins over the headless default of 1/60 s. A windowed run without it
    // leaves the field untouched.
    if (options.frameMs)
        engine.fixedFrameSeconds = *options.frameMs / 1000.0;
    else if (options.headless)
        engine.fixedFrameSeconds = 1.0 / 60.0;
    engine.seed = options.seed;
    engine.headless = options.headless;

    try {
        // Every random draw of the game comes from the context's generator, seeded by --seed.
        Engine::Context context(engine);
        // A windowed run gets its size through WindowOptions further down instead.
        if (options.size && options.headless)
            context.GetScreen().SetSize(options.size->first, options.size->second);
        // The save store of this run, over the context's data folder.
        Lumenrun::DataSaver::Install(context.DataFolder());
        // The outside services' stand-ins: after the context, destroyed before it.
        const std::unique_ptr<Engine::Sdk::LocalSdks> sdks = CreateLocalSdks(context);
        if (!options.noAds) CreateAdOverlay(context, sdks->AdNetwork());
        DevConsole& console = CreateDevConsole(context, DevModeEnabled(options.dev));
        // The scenes and the frame hook below reach this object by address, so it has to stay in
        // scope for as long as frames are run.
        AutoplayOutcome outcome;
        // A scripted bot run shows the result panel and lets the script go on from it.
        SceneSetup setup{sdks.get(), !options.noAds, std::nullopt,
                         options.autoplay && !options.script ? &outcome : nullptr, console.Console};
        if (options.autoplay) {
            // The bot hits every centre unless told otherwise, as the accuracy defaults to 1.
            setup.autoplay = AutoplayOptions{options.accuracy.value_or(1.0f), options.missAt};
            // In a scripted run the script answers the second chance.
            setup.autoplay->secondChance = options.script             ? SecondChanceAnswer::LEAVE
                                           : options.autoplayContinue ? SecondChanceAnswer::CONTINUE
                                                                      : SecondChanceAnswer::CANCEL;
            setup.autoplay->skill = options.skill;
            // Without --seed the bot is seeded with 0, although the engine's own seed is left
            // unset.
            setup.autoplay->seed = options.seed.value_or(0);
        }
        if (options.contentTool) context.Services().GetOrCreate<GameSettingsOverrides>().IsContentTool = true;
        RegisterScenes(context, setup);
        std::string first = options.scene.value_or(StartSceneName);
        // The song and the number of passes are put into the session before the play scene is
        // loaded. A bot run defaults to no extra pass, so that it comes to an end; a player's run
        // defaults to -1, endless.
        if (options.song) {
            first = PlaySceneName();
            Lumenrun::Session& session = Lumenrun::Session::Instance();
            session.SelectedSongId = *options.song;
            session.AdditionalLoopCount = options.loops.value_or(options.autoplay ? 0 : -1);
        }
        // Checked before the load, so a mistyped --scene ends with a message of its own and exit
        // code 2.
        if (!context.Scenes().IsRegistered(first)) {
            std::cerr << "glowdash: no scene named '" << first << "'\n";
            return 2;
        }
        ScriptRunner* runner = nullptr;
        // Declared here, still empty, because the screenshot callback below refers to it; it is
        // filled much later, and stays null in a headless run.
        std::unique_ptr<Engine::GameWindow> window;
        // False when --renderer was not given, so headless pictures use OpenGL on explicit request
        // alone.
        const bool opengl = options.renderer == std::string("gl");
        if (options.script) {
            // Caught here and not by the outer handler, so that the message names the script file.
            try {
                runner =
                    &CreateScriptRunner(context, ParseScript(Engine::FileSystem::ReadText(*options.script)));
            } catch (const std::exception& e) {
                std::cerr << "glowdash: " << *options.script << ": " << e.what() << '\n';
                return 1;
            }
            // Captures the window by reference and tests it at the time of each call, since at
            // this point it does not exist yet.
            runner->Screenshot = [&context, &window, opengl](const std::string& file) {
                if (window)
                    window->SaveScreenshot(file);
                else
                    SaveHeadlessScreenshot(context, file, opengl);
            };
        }
        // What registering the scenes put in the registry belongs to no scene.
        Common::InstanceBox::Clear();
        // A run that skips the start scene gets the services here, ahead of the load, so that they
        // are there when its first scene comes up.
        if (first != StartSceneName) CreateServices(context, setup);
        context.LoadScene(first);
        // Carries out the requested load now, so the first scene is in place before any frame is
        // stepped.
        context.Scenes().ApplyPending();
        if (options.song && options.autoplay && options.headless && !runner) {
            // The exit code is worked out before Quit, since the report still uses the save store
            // and the context's main-thread queue.
            const int code = RunAutoplay(context, outcome, options.frames, options.screenshot, opengl);
            context.Quit();
            return code;
        }
        if (runner != nullptr && options.headless) {
            // The same bound of 216000 frames as for the bot. The loop does not look at the
            // runner; it ends early on a quit request, and ReportScript then tells success from
            // failure.
            const int64_t limit = options.frames.value_or(60LL * 60 * 60);
            for (int64_t i = 0; i < limit && !context.QuitRequested(); ++i) context.Step();
            context.Quit();
            return ReportScript(*runner, limit);
        }
        // The headless runs that get this far have neither script nor bot, so by the parser's
        // checks they have a frame count.
        Engine::Log::Info("glowdash " GLOWDASH_VERSION " started in " + engine.dataFolder.string() +
                          (options.headless ? " (headless)" : ""));

        // The stored pacing is the base, and the two options override it in this local copy, so a
        // flag given once does not change the player's settings here.
        Engine::FramePacing pacing = Engine::FramePacing::Load(context.Prefs());
        if (options.vsync) pacing.Vsync = *options.vsync;
        if (options.frameCap) pacing.FrameCap = *options.frameCap;
        if (!options.headless) {
            try {
                Engine::WindowOptions windowOptions;
                if (options.size) {
                    windowOptions.width = options.size->first;
                    windowOptions.height = options.size->second;
                }
                windowOptions.vsync = pacing.Vsync;
                // With neither value given, the renderer field keeps its default and the choice is
                // left to the window.
                if (options.renderer == std::string("software"))
                    windowOptions.renderer = Engine::WindowRenderer::Sdl;
                else if (options.renderer == std::string("gl"))
                    windowOptions.renderer = Engine::WindowRenderer::OpenGl;
                // A failure is caught here to add the hint about --headless, which the outer
                // handler could not give.
                window = std::make_unique<Engine::GameWindow>(context, windowOptions);
            } catch (const std::exception& e) {
                std::cerr << "glowdash: " << e.what() << " (--headless runs without a display)\n";
                return 1;
            }
        }
        // Asked for once the window exists; a player who never stored the setting starts windowed.
        if (window && Lumenrun::PlayerPreferences::ReadBool(
                          context.Prefs(), Lumenrun::PlayerPreferences::FullscreenKey, false))
            context.GetScreen().RequestFullScreen(true);
        Engine::FrameLoop loop(context, window.get());
        loop.SetFrameCap(pacing.FrameCap);
        // Headless runs of this kind have returned above, so a window exists whenever this is
        // true.
        const bool windowedAutoplay = options.song && options.autoplay && !options.script;
        // Cleared before the hook and the handlers are installed; afterwards, a stop that had just
        // come in could be lost.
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
            // The message is used when the window was closed or a signal arrived before the bot's
            // run was over; otherwise the result is printed.
            return ReportAutoplay(context, outcome, "the run was stopped before its end");
        }
        if (options.frames) {
            // The window must be told before the frames run, as it takes the picture on the way,
            // while a headless run draws its current frame after the last step.
            if (window && options.screenshot) window->ScreenshotAtFrame(*options.frames, *options.screenshot);
            loop.RunFrames(*options.frames);
            if (!window && options.screenshot) SaveHeadlessScreenshot(context, *options.screenshot, opengl);
            context.Quit();
        } else {
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
            loop.RunUntilStopped(stopRequested);
        }
        // Script runs in a window end here, headless ones returned earlier. The count in the
        // message is the number of frames really run, as there may be no limit to quote.
        if (runner != nullptr) return ReportScript(*runner, context.GetTime().FrameCount());
        Engine::Log::Info("glowdash stopped after " + std::to_string(context.GetTime().FrameCount()) +
                          " frames");
    } catch (const std::exception& e) {
        std::cerr << "glowdash: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace Glowdash::App
