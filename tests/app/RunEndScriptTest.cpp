// A person's whole run through the play scene's screens, scripted against the headless game: the
// bot plays and misses once, the script takes the second chance by the stand-in video, the bot
// finishes the song, the script doubles the orbs by video and goes on to the next song.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "services/ServicesHarness.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using TestSupport::ShellQuote;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The `state` lines of a run's output.
std::vector<nlohmann::json> States(const std::string& out) {
    std::vector<nlohmann::json> states;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with("{\"scene\"")) states.push_back(nlohmann::json::parse(line));
    return states;
}

nlohmann::json SongOf(const nlohmann::json& state, const std::string& id) {
    for (const auto& song : state.at("songs"))
        if (song.at("id") == id) return song;
    return nullptr;
}

TEST(RunEndScript, FallContinueByVideoFinishDoubleTheOrbsAndPlayTheNextSong) {
    TestSupport::TempFolder dir;
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "remote_config.json") << R"({"additional_loops_number": 0})";
    // From launch: the menu opens the first song on a first launch, and the bot plays it.
    std::ofstream(dir / "script.txt") << "until HUD/SecondChance 200\n"
                                         "expect HUD/SecondChance/TextTimer 30\n"
                                         "click HUD/SecondChance/ButtonContinue\n"
                                         "until AdOverlay/Panel/Close 10\n"
                                         "wait 16\n"
                                         "until HUD/FinishPanel 400\n"
                                         "state\n"
                                         "click HUD/FinishPanel/PanelDoubleOrbs/ButtonDoubleOrbs\n"
                                         "until AdOverlay/Panel/Close 10\n"
                                         "wait 16\n"
                                         "state\n"
                                         "click HUD/FinishPanel/ButtonNext\n"
                                         "scene MenuScene\n"
                                         "wait 5\n"
                                         "scene GameScene\n";
    const std::string cmd = "env -u GLOWDASH_REMOTE_CONFIG_URL " + ShellQuote(GLOWDASH_GAME_PATH) +
                            " --headless --seed 1 --autoplay --miss-at 0.3 --script " +
                            ShellQuote((dir / "script.txt").string()) + " --data-dir " +
                            ShellQuote(data.string()) + " >" + ShellQuote((dir / "out").string()) + " 2>" +
                            ShellQuote((dir / "err").string());
    const int status = std::system(cmd.c_str());
    const std::string out = ReadAll(dir / "out");
    const std::string err = ReadAll(dir / "err");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;

    // The run was finished after the second chance: three stars.
    const auto states = States(out);
    ASSERT_EQ(states.size(), 2u) << out;
    EXPECT_EQ(SongOf(states[0], "first_light").at("stars"), 3) << states[0];
    const int orbs = states[0].at("orbs");
    EXPECT_GT(orbs, 0);
    EXPECT_EQ(states[1].at("orbs"), 2 * orbs);
    EXPECT_EQ(std::count(states[1].at("buttons").begin(), states[1].at("buttons").end(),
                         "HUD/FinishPanel/PanelDoubleOrbs/ButtonDoubleOrbs"),
              0);
    EXPECT_EQ(err.find("Second Chance Cancel"), std::string::npos) << "the offer was cancelled";
    EXPECT_NE(err.find("Current SongId: neon_tide"), std::string::npos) << err;

    std::vector<std::string> placements;
    for (const auto& line : TestSupport::ReadAnalytics(data / "analytics.jsonl"))
        if (line.event == "reward_placement")
            placements.push_back(line.params.at("placement").get<std::string>() + ":" +
                                 line.params.at("result").get<std::string>());
    EXPECT_EQ(placements, (std::vector<std::string>{"reborn:watched", "double_result:watched"}));
}

// Without a script the bot answers the second chance itself: it cancels by default, and with
// --autoplay-continue it watches the stand-in video and finishes the song.
TEST(RunEndScript, TheBotPressesTheSecondChanceButtons) {
    struct Case {
        const char* extra;
        int stars;
    };
    for (const Case c : {Case{"", 0}, Case{" --autoplay-continue", 3}}) {
        SCOPED_TRACE(c.extra);
        TestSupport::TempFolder dir;
        const std::string cmd = "env -u GLOWDASH_REMOTE_CONFIG_URL " + ShellQuote(GLOWDASH_GAME_PATH) +
                                " --headless --seed 1 --song first_light --autoplay --miss-at 0.3" + c.extra +
                                " --data-dir " + ShellQuote(dir.Path().string()) + " >" +
                                ShellQuote((dir / "out").string()) + " 2>" +
                                ShellQuote((dir / "err").string());
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir / "err");
        const auto result = nlohmann::json::parse(ReadAll(dir / "out"));
        EXPECT_EQ(result.at("stars"), c.stars) << result;
    }
}

}  // namespace
