/*
 * Checks the command line at two levels: ParseLaunchOptions is called directly for what it accepts
 * and refuses, and the built programs are run to see their output and exit codes. A refused
 * command line ends with code 2 before anything is created, a run that fails later ends with 1,
 * and a good one with 0. The frame loop is also driven in-process, first for a fixed number of
 * frames and then until a component asks to quit.
 */
#include "app/Launch.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/engine/Context.hpp"
#include "platform/engine/FrameLoop.hpp"
#include "support/Headless.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

using Glowdash::App::LaunchOptions;
using Glowdash::App::ParseLaunchOptions;

TEST(Launch, ParsesTheHeadlessCommandLine) {
    LaunchOptions o = ParseLaunchOptions(
        {"--headless", "--frames", "300", "--frame-ms", "16.5", "--data-dir", "/tmp/x", "--seed", "42"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 300);
    EXPECT_DOUBLE_EQ(*o.frameMs, 16.5);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_FALSE(ParseLaunchOptions({}).headless);

    o = ParseLaunchOptions(
        {"--headless", "--song", "s1", "--autoplay", "--accuracy", "0.75", "--loops", "2"});
    EXPECT_EQ(o.song, "s1");
    EXPECT_TRUE(o.autoplay);
    EXPECT_FLOAT_EQ(*o.accuracy, 0.75f);
    EXPECT_EQ(o.loops, 2);
    // An option that was not given stays empty, which keeps it apart from one given with a
    // default-like value. Accuracy and skill exclude each other, so at most one of them is set.
    EXPECT_EQ(o.skill, std::nullopt);

    o = ParseLaunchOptions({"--headless", "--song", "s1", "--autoplay", "--skill", "casual"});
    EXPECT_EQ(o.skill, Glowdash::App::Skill::CASUAL);
    EXPECT_EQ(o.accuracy, std::nullopt);

    o = ParseLaunchOptions(
        {"--headless", "--song", "s1", "--autoplay", "--autoplay-continue", "--miss-at", "0.25"});
    EXPECT_TRUE(o.autoplayContinue);
    EXPECT_FLOAT_EQ(*o.missAt, 0.25f);
}

TEST(Launch, RefusesBadArguments) {
    // Some lines fail on the value alone, such as "12x" with its trailing letter or "nan". Others
    // hold good values but lack a partner, such as --accuracy without --autoplay, or combine
    // options that exclude each other, such as --miss-at with --skill.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--frame-ms", "0"},
        {"--frame-ms", "nan"},
        {"--frame-ms", "1e9"},
        {"--seed", "-3"},
        {"--data-dir", ""},
        {"--window"},
        {"--autoplay"},
        {"--song", ""},
        {"--song", "s", "--autoplay", "--accuracy", "1.5"},
        {"--song", "s", "--accuracy", "0.5"},
        {"--song", "s", "--loops", "-2"},
        {"--song", "s", "--skill", "novice"},
        {"--song", "s", "--autoplay", "--skill", "pro"},
        {"--song", "s", "--autoplay", "--skill"},
        {"--song", "s", "--autoplay", "--skill", "expert", "--accuracy", "0.5"},
        {"--autoplay", "--skill", "expert"},
        {"--song", "s", "--autoplay-continue"},
        {"--song", "s", "--miss-at", "0.5"},
        {"--song", "s", "--autoplay", "--miss-at", "2"},
        {"--song", "s", "--autoplay", "--miss-at", "0.5", "--skill", "casual"},
        // Headless runs that nothing would end.
        {"--headless"},
        {"--headless", "--song", "s"},
        {"--headless", "--seed", "1", "--data-dir", "/tmp/x"},
    };
    for (const auto& args : bad) EXPECT_THROW(ParseLaunchOptions(args), std::invalid_argument) << args[0];
}

TEST(Launch, HelpListsEveryOptionOnALineOfItsOwn) {
    struct Case {
        std::vector<std::string> args;  // a valid command line using the option
    };
    const std::vector<Case> options = {
        {{"--headless", "--frames", "1"}},
        {{"--frames", "1"}},
        {{"--frame-ms", "5"}},
        {{"--data-dir", "d"}},
        {{"--seed", "1"}},
        {{"--screenshot", "f.png", "--frames", "1"}},
        {{"--song", "s"}},
        {{"--song", "s", "--autoplay"}},
        {{"--song", "s", "--autoplay", "--accuracy", "0.5"}},
        {{"--skill", "novice", "--song", "s", "--autoplay"}},
        {{"--song", "s", "--loops", "1"}},
        {{"--version"}},
        {{"--help"}},
    };
    const auto help = TestSupport::RunProgram(GLOWDASH_GAME_PATH, {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(help.err.empty()) << help.err;
    for (const Case& c : options) {
        EXPECT_NO_THROW(ParseLaunchOptions(c.args)) << c.args[0];
        // Picks the flag to look up in the help. A line that starts with --song and goes on is
        // there for its third word, so "--song s --loops 1" gives --loops; otherwise it is the
        // first word, which is why --skill leads its own line.
        const std::string& flag = c.args.size() > 2 && c.args[0] == "--song" ? c.args[2] : c.args[0];
        // The line break and two spaces in front demand that the option starts a line, so a
        // mention inside another option's text does not count. The space behind keeps --autoplay
        // from matching --autoplay-continue.
        EXPECT_NE(help.out.find("\n  " + flag + " "), std::string::npos) << flag << " in\n" << help.out;
    }
    EXPECT_TRUE(ParseLaunchOptions({"-h"}).help);
    EXPECT_TRUE(ParseLaunchOptions({"--headless", "--version"}).version)
        << "no run needed to print the version";
    EXPECT_TRUE(ParseLaunchOptions({"--autoplay", "--help"}).help) << "help is given even beside a mistake";
}

TEST(Launch, BothProgramsPrintTheProjectVersion) {
    for (const char* program : {GLOWDASH_GAME_PATH, GLOWDASH_TOOL_PATH}) {
        const auto version = TestSupport::RunProgram(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program << ": " << version.err;
        const std::string name = std::filesystem::path(program).filename().string();
        // The whole output is compared, so nothing but the program's file name, the version and
        // one line break may be printed.
        EXPECT_EQ(version.out, name + " " GLOWDASH_VERSION "\n") << program;
    }
}

TEST(Launch, BadArgumentsPrintOneLineAndExitTwo) {
    TestSupport::TempFolder dir;
    // The folder is not created here, so its absence at the end shows that the refused runs did
    // not create it either.
    const std::string data = (dir / "data").string();
    const std::vector<std::vector<std::string>> bad = {
        {"--frames", "nope"},
        {"--bogus"},
        {"--headless", "--data-dir", data},
        {"--headless", "--song", "first_light", "--data-dir", data},
    };
    for (const auto& args : bad) {
        const auto run = TestSupport::RunProgram(GLOWDASH_GAME_PATH, args);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // A search from the end limited to position 0 can only match at the very start, so this
        // tests for the prefix.
        EXPECT_EQ(run.err.rfind("glowdash: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << "points at the list of options: " << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(data)) << "refused before anything runs";
}

TEST(Launch, HeadlessGameRunsItsFramesAndExitsZero) {
    TestSupport::TempFolder dir;
    std::string data = (dir / "data").string();
    std::string cmd = std::string(GLOWDASH_GAME_PATH) +
                      " --headless --frames 30 --frame-ms 5 --seed 3 --data-dir '" + data + "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    // The value from std::system is a wait status, and its exit code has meaning only if the
    // program ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(FrameLoop, RunsFramesAndStopsWhenTheGameQuits) {
    TestSupport::HeadlessEngine engine(0.01);
    Glowdash::App::RegisterScenes(*engine);
    engine->LoadScene(Glowdash::App::StartSceneName);
    Engine::FrameLoop loop(*engine);
    loop.RunFrames(5);
    EXPECT_EQ(engine->GetTime().FrameCount(), 5);
    // Without outside services the start scene moves on to the menu at once.
    EXPECT_EQ(engine->ActiveSceneName(), "MenuScene");

    // The frame count goes on from the five frames already run, so the quit comes in the third
    // frame of the second loop. The test for exactly 8 makes it fire once.
    struct Quitter : Engine::Component {
        void Update() override {
            if (GetContext().GetTime().FrameCount() == 8) GetContext().Quit();
        }
    };
    engine->CreateGameObject("Q").AddComponent<Quitter>();
    engine->GetTime().SetTargetFrameRate(1000);
    // Never set to true, so the loop can only end through the quit request. The count of 8
    // afterwards shows that no further frame ran.
    std::atomic<bool> stop{false};
    loop.RunUntilStopped(stop);
    EXPECT_EQ(engine->GetTime().FrameCount(), 8);
    EXPECT_TRUE(engine->QuitRequested());
}

// The command line itself is valid, and --autoplay lets a headless run do without --frames, so the
// failure comes only when the song is looked up. That is why the code is 1 here and not the 2 of a
// bad argument.
TEST(Launch, AutoplayOfASongThatCannotBePlayedExitsOneWithTheError) {
    TestSupport::TempFolder dir;
    const std::string out = (dir / "err.txt").string();
    const std::string cmd = std::string(GLOWDASH_GAME_PATH) +
                            " --headless --song no_such_song --autoplay --data-dir '" +
                            (dir / "data").string() + "' 2>'" + out + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(out);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("glowdash: song not playable: Not found song with id: no_such_song"),
              std::string::npos)
        << text;
}
