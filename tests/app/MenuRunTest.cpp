// The menu played through its interface by scripts of the headless game: buying a song with orbs,
// unlocking one by video (the stand-in ad runs to its end) and importing a music file, each
// ending in the play scene.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/GameRun.hpp"
#include "platform/audio/AudioDecoder.hpp"

namespace {

using TestSupport::GameRun;
using TestSupport::RunScript;
using TestSupport::WriteSave;

const std::string kList = "MenuScreen/TrackList/";
// Scrolls the list by about two rows (a slow drag, so the glide after it stays short).
const std::string kScroll = "drag 640 600 640 400 1\nwait 1\n";
// Waits until a rewarded video is ready (the add-orbs button's light).
const std::string kVideoReady = "until " + kList + "RowStatusBar/StatusBar/ButtonAddOrbs/VideoReady 40\n";

TEST(MenuRun, BuyASongWithOrbsAndPlayIt) {
    TestSupport::TempFolder dir;
    Lumenrun::DataSave save = TestSupport::Played("first_light");
    save.Orbs = 300;  // exactly the price of "midnight_arcade"
    WriteSave(dir / "data", save);
    const GameRun run = RunScript(dir,
                                  "until MenuScreen 20\n" + kScroll + "click " + kList +
                                      "Track_midnight_arcade/TrackItem/CardLockedOrbs/ButtonBuyOrbs\n"
                                      "until InputSurface 10\n"
                                      "scene GameScene\n"
                                      "state\n",
                                  "{}");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("orbs":0)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"({"id":"midnight_arcade","stars":0,"score":0,"opened":true})"),
              std::string::npos)
        << run.out;
}

TEST(MenuRun, UnlockASongByVideoAndPlayIt) {
    TestSupport::TempFolder dir;
    WriteSave(dir / "data", TestSupport::Played("first_light"));
    const GameRun run = RunScript(dir,
                                  "until MenuScreen 20\n" + kVideoReady + kScroll + "click " + kList +
                                      "Track_sunset_drive/TrackItem/CardLockedAds/ButtonBuyAds\n"
                                      "until AdOverlay/Panel 5\n"
                                      "until InputSurface 30\n"
                                      "scene GameScene\n"
                                      "state\n",
                                  "{}");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"({"id":"sunset_drive","stars":0,"score":0,"opened":true})"), std::string::npos)
        << run.out;
}

// 30 s of a click every half second (120 per minute) as a wav file.
void WriteClicks(const std::filesystem::path& file) {
    const int rate = 44100;
    std::vector<float> data(static_cast<std::size_t>(30 * rate * 2), 0.0f);
    for (double t = 0.05; t < 29.9; t += 0.5)
        for (int i = 0; i < 400; ++i) {
            const auto v = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 1500.0 * i / rate));
            const auto at = static_cast<std::size_t>(std::lround(t * rate) + i) * 2;
            data[at] = data[at + 1] = v;
        }
    Engine::WriteAudioFile(file.string(), Engine::AudioFileFormat::Wav, 2, rate, data);
}

TEST(MenuRun, ImportADroppedMusicFileAndPlayItThenTheSameFileOpensItAgain) {
    TestSupport::TempFolder dir;
    WriteSave(dir / "data", TestSupport::Played("first_light"));
    const auto song = dir / "My.Clicks.wav";
    WriteClicks(song);
    const GameRun run =
        RunScript(dir,
                  "until MenuScreen 20\n" + kVideoReady + "drop " + song.string() +
                      "\n"
                      "until AdOverlay/Panel 60\n"  // the tempo analysis runs on a worker thread
                      "until InputSurface 30\n"
                      "wait 2\n"
                      "scene GameScene\n"
                      "key Escape\n"
                      "until MenuScreen 10\n"
                      "drop " +
                      song.string() +
                      "\n"
                      "until InputSurface 10\n"
                      "scene GameScene\n"
                      "state\n",
                  "{}");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"({"id":"user_0","stars":0,"score":0,"bpm":)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(R"("user_1")"), std::string::npos) << run.out;
}

}  // namespace
