// The game over its data folder: one game per folder, leftovers of killed writes removed at start,
// a result that cannot be saved reported as such, relative data folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/DataFolderLock.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
using TestSupport::RunProgram;
using TestSupport::TempFolder;
using TestSupport::ToolResult;

ToolResult Game(const fs::path& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--seed", "1", "--data-dir", data.string()});
    return RunProgram(GLOWDASH_GAME_PATH, args);
}

}  // namespace

TEST(DataFolderRun, ASecondGameOnTheFolderSaysSoAndExitsOne) {
    TempFolder dir;
    const auto data = dir / "data";
    {
        // Stands for the first game: the lock is what a running game holds.
        auto first = Engine::DataFolderLock::Acquire(data);
        const ToolResult second = Game(data, {"--frames", "5"});
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.err, "glowdash: Glow Dash is already running with this data folder\n");
        EXPECT_FALSE(fs::exists(data / "preferences.json"));
    }
    // The first one gone (its lock file left behind): the folder is free again.
    const ToolResult next = Game(data, {"--frames", "5"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

// Two real games: the second one started while the first runs exits 1; the first is not disturbed.
TEST(DataFolderRun, TwoGamesStartedOnOneFolder) {
    TempFolder dir;
    const auto data = dir / "data";
    const pid_t first = ::fork();
    if (first == 0) {
        const std::string folder = data.string();
        ::execl(GLOWDASH_GAME_PATH, "glowdash", "--headless", "--frames", "100000000", "--data-dir",
                folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until the first game holds the folder (it takes the lock before anything else).
    bool held = false;
    for (int i = 0; i < 3000 && !held; ++i) {
        try {
            Engine::DataFolderLock::AcquireIfDataFolder(data);
            ::usleep(10000);
        } catch (const Engine::DataFolderBusy&) {
            held = true;
        } catch (const std::exception&) {
            ::usleep(10000);  // the folder is not there yet
        }
    }
    ASSERT_TRUE(held);
    const ToolResult second = Game(data, {"--frames", "5"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "glowdash: Glow Dash is already running with this data folder\n");
    int status = 0;
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // still running
    ::kill(first, SIGKILL);
    ::waitpid(first, &status, 0);
    // Killed, its lock went with it.
    EXPECT_EQ(Game(data, {"--frames", "5"}).exitCode, 0);
}

TEST(DataFolderRun, LeftoversOfKilledWritesAreRemovedAtStart) {
    TempFolder dir;
    const auto data = dir / "data";
    fs::create_directories(data / "tracks");
    for (const fs::path& f :
         {data / ".game_data_v3_DataSave.tmp-4242-0", data / ".preferences.json.tmp-4242-1",
          data / "tracks" / ".song.mp3.tmp-4242-d0"})
        std::ofstream(f) << "half";
    const ToolResult run = Game(data, {"--frames", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& e : fs::recursive_directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// A run whose result cannot be written: "saved": false and exit 1, not a silent success.
TEST(DataFolderRun, AResultThatCannotBeSavedIsNoSuccess) {
    TempFolder dir;
    const auto data = dir / "data";
    fs::create_directories(data / "game_data_v3_DataSave");  // a folder where the save goes
    const ToolResult run = Game(data, {"--song", "first_light", "--autoplay"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const auto result = nlohmann::json::parse(run.out.substr(run.out.rfind('{')));
    EXPECT_EQ(result["saved"], false);
    EXPECT_NE(run.err.find("glowdash: progress could not be saved: "), std::string::npos) << run.err;

    fs::remove(data / "game_data_v3_DataSave");
    const ToolResult saved = Game(data, {"--song", "first_light", "--autoplay"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(nlohmann::json::parse(saved.out.substr(saved.out.rfind('{')))["saved"], true);
}
