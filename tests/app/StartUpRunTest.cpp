#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/ServicesHarness.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using TestSupport::ShellQuote;

struct GameRun {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the headless game with a script (and the remote configuration `remote`) over `data`.
GameRun RunScript(const TestSupport::TempFolder& dir, const std::string& script, const std::string& remote,
                  const std::string& extra = "") {
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "remote_config.json") << remote;
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "env -u GLOWDASH_REMOTE_CONFIG_URL " + ShellQuote(GLOWDASH_GAME_PATH) +
                            " --headless --seed 1 " + extra + " --script " +
                            ShellQuote((dir / "script.txt").string()) + " --data-dir " +
                            ShellQuote(data.string()) + " >" + ShellQuote((dir / "out").string()) + " 2>" +
                            ShellQuote((dir / "err").string());
    GameRun run;
    const int status = std::system(cmd.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(dir / "out");
    run.err = ReadAll(dir / "err");
    return run;
}

TEST(StartUpRun, EveryInterfaceVersionReachesItsMenuFromLaunch) {
    struct Case {
        std::string version, menu;
    };
    for (const Case& c : {Case{"1", "MenuScene"}, Case{"2", "MenuScene"}, Case{"3", "MenuSceneUI3"}}) {
        SCOPED_TRACE(c.version);
        TestSupport::TempFolder dir;
        const GameRun run = RunScript(dir,
                                      "# launch to the menu\n"
                                      "scene StartScene\n"
                                      "until PlaceholderMenu 20\n"
                                      "scene " +
                                          c.menu +
                                          "\n"
                                          "click Song_first_light\n"
                                          "scene GameScene\n",
                                      R"({"ui_version": ")" + c.version + R"("})");
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

TEST(StartUpRun, TheMenuTellsThePlayerOnceThatTheSaveWasSetAside) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "game_data_v3_DataSave") << "not a save";
    const GameRun run = RunScript(dir,
                                  "until PlaceholderMenu 20\n"
                                  "expect PlaceholderMenu/Toast Your saved progress could not be read\n",
                                  "{}");
    EXPECT_EQ(run.status, 0) << run.err;
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        setAside |= entry.path().filename().string().starts_with("game_data_v3_DataSave.unreadable-");
    EXPECT_TRUE(setAside);
}

TEST(StartUpRun, AFailedScriptLineEndsTheRunWithItsLine) {
    TestSupport::TempFolder dir;
    const GameRun run = RunScript(dir, "until PlaceholderMenu 20\nscene GameScene\n", "{}");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("glowdash: script line 2: "), std::string::npos) << run.err;
}

TEST(StartUpRun, AWholeRunFromLaunchThroughASongLeavesItsAnalytics) {
    TestSupport::TempFolder dir;
    const GameRun run = RunScript(dir,
                                  "until PlaceholderMenu 20\n"
                                  "click Song_first_light\n"
                                  "until FinishPanel 400\n"
                                  "click HUD/FinishPanel/ButtonMenu\n"
                                  "until PlaceholderMenu 5\n"
                                  "state\n",
                                  R"({"additional_loops_number": 0})", "--autoplay");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("scene":"MenuScene")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"({"id":"first_light","stars":3)"), std::string::npos) << run.out;

    const auto lines = TestSupport::ReadAnalytics(dir / "data" / "analytics.jsonl");
    std::vector<std::string> song, attribution;
    for (const auto& line : lines) {
        if (line.destination == "appsflyer" && line.event == "app_launch") attribution.push_back(line.event);
        if (line.destination != "firebase" || !line.event.starts_with("song_")) continue;
        EXPECT_EQ(line.params.at("song_id"), "first_light") << line.event;
        if (line.event != "song_fail") song.push_back(line.event);
    }
    EXPECT_EQ(song, (std::vector<std::string>{"song_start", "song_result", "song_end"}));
    EXPECT_EQ(attribution.size(), 1u);
}

}  // namespace
