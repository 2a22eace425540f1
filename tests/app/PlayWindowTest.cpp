// A person's run in the game's window, under a virtual X display: the real X pointer (xdotool)
// presses and drags, declines the second chance, the finish screen appears, its restart plays
// the song again and Esc quits. The steps
// are driven by play_window.sh, next to this file; the game's log shows each of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
using TestSupport::ShellQuote;

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlayWindow, MousePressStartsTheRunTheFinishScreenAppearsAndRestartPlaysAgain) {
    if (Shell("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    TestSupport::TempFolder dir;
    const fs::path script = fs::path(__FILE__).parent_path() / "play_window.sh";
    const fs::path data = dir / "data";
    const fs::path log = dir / "game.log";
    // As in the screenshot test: no leak checking for the X11 driver's process, SDL's software
    // renderer; the dummy audio driver plays the song silently at the real pace. `timeout` bounds
    // a hang of the whole run.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 600 "
        "xvfb-run -a -s '-screen 0 1280x720x24' bash " +
        ShellQuote(script.string()) + " " + ShellQuote(GLOWDASH_GAME_PATH) + " " + ShellQuote(data.string()) +
        " " + ShellQuote(log.string()) + " >/dev/null 2>" + ShellQuote((dir / "driver.err").string());
    const int code = Shell(command);
    const std::string text = Slurp(log);
    ASSERT_EQ(code, 0) << Slurp(dir / "driver.err") << text;

    // The first press started the run (the hero fell at a tile: it was moving), the result came,
    // the click reloaded the song, Esc ended the game.
    std::size_t at = 0;
    for (const char* step :
         {"NotesData.Count", "Death: ", "Second Chance Cancel", "Finish screen: score ",
          "Current SongId: first_light", "NotesData.Count", "Quit by the player", "glowdash stopped after"}) {
        at = text.find(step, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << step << "\n" << text;
        ++at;
    }
    int shots = 0;
    for (const auto& entry : fs::directory_iterator(data))
        shots += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(shots, 3);
}

}  // namespace
