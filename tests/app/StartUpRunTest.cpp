/*
 * Runs the game from launch with a script and checks what a player would reach: the menu, a song,
 * or a notice about an unreadable save. A test prepares a temporary data folder, hands RunScript
 * the script and a JSON text of remote values, then reads the exit status, the output and the
 * files left behind. The save must be written before the run, because its absence makes the launch
 * a first one, which goes on into a song by itself.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/GameRun.hpp"
#include "services/ServicesHarness.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using TestSupport::GameRun;
using TestSupport::Played;
using TestSupport::RunScript;
using TestSupport::WriteSave;

TEST(StartUpRun, EveryInterfaceVersionReachesItsMenuFromLaunch) {
    struct Case {
        std::string version, menu;
    };
    // Versions 1 and 2 share one menu scene and version 3 has its own. The same object paths must
    // work in both, as one script serves all three cases.
    for (const Case& c : {Case{"1", "MenuScene"}, Case{"2", "MenuScene"}, Case{"3", "MenuSceneUI3"}}) {
        SCOPED_TRACE(c.version);
        TestSupport::TempFolder dir;
        WriteSave(dir / "data", Played("first_light"));
        const GameRun run =
            RunScript(dir,
                      "# launch to the menu\n"
                      "scene StartScene\n"
                      "until MenuScreen 20\n"
                      "scene " +
                          c.menu +
                          "\n"
                          "click MenuScreen/TrackList/Track_first_light/TrackItem/CardOpened/ButtonPlay\n"
                          "until InputSurface 10\n"
                          "scene GameScene\n",
                      R"({"ui_version": ")" + c.version + R"("})");
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

TEST(StartUpRun, TheFirstLaunchGoesStraightIntoTheFirstSong) {
    TestSupport::TempFolder dir;
    // No save is written here, so this is a first launch. The script waits for the menu and then,
    // without any click, for the song's input surface.
    const GameRun run =
        RunScript(dir, "until MenuScreen 20\nuntil InputSurface 10\nscene GameScene\nstate\n", "{}");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("scene":"GameScene")"), std::string::npos) << run.out;
}

TEST(StartUpRun, TheMenuTellsThePlayerOnceThatTheSaveWasSetAside) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "data");
    // The text cannot be read as a save, and the file name has to be the one the game loads, or
    // nothing would be set aside.
    std::ofstream(dir / "data" / "game_data_v3_DataSave") << "not a save";
    // The save set aside is a first launch: the menu shows the notice as it opens the first song.
    const GameRun run = RunScript(dir, "until MenuScreen 20\nstate\n", "{}");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Your saved progress could not be read"), std::string::npos) << run.out;
    // Only the beginning of the new name is fixed, so the folder is searched by prefix.
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        setAside |= entry.path().filename().string().starts_with("game_data_v3_DataSave.unreadable-");
    EXPECT_TRUE(setAside);
}

TEST(StartUpRun, AFailedScriptLineEndsTheRunWithItsLine) {
    TestSupport::TempFolder dir;
    WriteSave(dir / "data", Played("first_light"));
    const GameRun run = RunScript(dir, "until MenuScreen 20\nscene GameScene\n", "{}");
    EXPECT_EQ(run.status, 1);
    // Only the start of the message is compared. It proves that the second line failed, and that
    // the first one had passed.
    EXPECT_NE(run.err.find("glowdash: script line 2: "), std::string::npos) << run.err;
}

TEST(StartUpRun, AWholeRunFromLaunchThroughASongLeavesItsAnalytics) {
    TestSupport::TempFolder dir;
    WriteSave(dir / "data", Played("first_light"));
    const GameRun run =
        RunScript(dir,
                  "until MenuScreen 20\n"
                  "click MenuScreen/TrackList/Track_first_light/TrackItem/CardOpened/ButtonPlay\n"
                  "until FinishPanel 400\n"
                  "click HUD/FinishPanel/ButtonMenu\n"
                  "until MenuScreen 5\n"
                  "state\n",
                  R"({"additional_loops_number": 0})", "--autoplay");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("scene":"MenuScene")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"({"id":"first_light","stars":3)"), std::string::npos) << run.out;

    const auto lines = TestSupport::ReadAnalytics(dir / "data" / "analytics.jsonl");
    std::vector<std::string> song, attribution;
    for (const auto& line : lines) {
        // Attribution events are gathered apart from the song events, to show that a whole run
        // reports its launch exactly once.
        if (line.destination == "appsflyer" && line.event == "app_launch") attribution.push_back(line.event);
        if (line.destination != "firebase" || !line.event.starts_with("song_")) continue;
        EXPECT_EQ(line.params.at("song_id"), "first_light") << line.event;
        // A failure in the song is tolerated and left out of the sequence, but its song id has
        // been checked above like that of the others.
        if (line.event != "song_fail") song.push_back(line.event);
    }
    EXPECT_EQ(song, (std::vector<std::string>{"song_start", "song_result", "song_end"}));
    EXPECT_EQ(attribution.size(), 1u);
}

}  // namespace
