// The game driven by the keyboard alone, as a script of key presses in the headless game: the
// menu's focus reaches a song's play button, Enter opens the song, Space starts the run, Esc
// pauses and the pause screen's buttons answer the keys.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.hpp"

namespace {

using TestSupport::GameRun;
using TestSupport::RunScript;

TEST(KeyMenuRun, KeysAloneStartASongFromTheMenuAndAnswerThePauseScreen) {
    TestSupport::TempFolder dir;
    TestSupport::WriteSave(dir / "data", TestSupport::Played("first_light"));
    const GameRun run = RunScript(dir,
                                  "until MenuScreen 20\n"
                                  // The header's first button, the next, then down to the first song.
                                  "key Tab\nkey Tab\nkey Down\nkey Down\n"
                                  "state\n"
                                  "key Return\n"
                                  "until InputSurface 20\n"
                                  "scene GameScene\n"
                                  // Keys count once the song is loaded.
                                  "gone HUD/LoadingScreen 30\n"
                                  "key Space\n"
                                  "gone InputCanvas/InputSurface/InputPanel 5\n"
                                  "wait 1\n"
                                  "key Escape\n"
                                  "until HUD/PausePanel/Buttons/ButtonResume 5\n"
                                  // The first key focuses Resume; two more go down to Menu.
                                  "key Down\nkey Down\nkey Down\n"
                                  "state\n"
                                  "key Return\n"
                                  "until MenuScreen 20\n"
                                  "scene MenuScene\n",
                                  R"({"additional_loops_number": 0})");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find(R"("focus":"MenuScreen/TrackList/Track_first_light/TrackItem/CardOpened/ButtonPlay")"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("focus":"HUD/PausePanel/Buttons/ButtonPauseMenu")"), std::string::npos)
        << run.out;
}

}  // namespace
