// The content tool end to end: `glowdash --content-tool` over a loopback content server lists the
// folder, a tap on a row plays the song, and the god-mode button switches its label.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/ContentToolServerFixture.hpp"
#include "content/CryptoHelper.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "content/MidiBytes.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"
#include "support/RunTool.hpp"

namespace {

using TestSupport::ShellQuote;

// A file that cannot be opened gives an empty string, so a check that a text is absent needs
// another that a text is present.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A song of `seconds` of tone and a tile every half second (Easy, note 72), encrypted with `key`.
void PublishSong(ContentToolTesting::ServedFolder& served, const Kelmora::Content::ContentKey& key,
                 int seconds) {
    using namespace MidiBytes;
    Bytes events = Tempo(0, 500000);  // 120 bpm: a beat is 480 ticks, half a second
    // The times are relative to the previous event: 60 ticks of note and 420 of pause make 480
    // between two starts. For 12 seconds that is 22 notes, the first at 0.5 s and the last at 11
    // s, inside the audio.
    for (int i = 0; i < seconds * 2 - 2; ++i) Append(events, Join({On(i == 0 ? 480 : 420, 72), Off(60, 72)}));
    Append(events, EndOfTrack());
    const auto encrypted = Kelmora::Content::CryptoHelper::EnCryptContentFile(File({events}), key);
    Engine::FileSystem::WriteAtomic(served.dir / "songs" / "Star_Kel.bin", encrypted);
    // One channel at 22050 samples a second, so 12 seconds are 264600 samples. A step of 0.05
    // radians per sample gives a tone of about 175 Hz.
    std::vector<float> tone(static_cast<std::size_t>(22050 * seconds));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
    Engine::WriteAudioFile((served.dir / "songs" / "Star_Kel.mp3").string(), Engine::AudioFileFormat::Mp3, 1,
                           22050, tone);
}

TEST(ContentToolRun, ListTapPlayAndGodModeInAScriptedRun) {
    ContentToolTesting::ServedFolder served;
    // The game must receive this same key to read the notes: the salt bytes 1 to 8 return below as
    // the hex pairs 01 to 08.
    const Kelmora::Content::ContentKey key{"author phrase", {1, 2, 3, 4, 5, 6, 7, 8}};
    PublishSong(served, key, 12);
    const auto dir = served.dir / "run";
    std::filesystem::create_directories(dir / "data");
    // The god-mode label is checked before and after the click, so the run proves a change and not
    // just a starting state. The scene is checked again at the end, after the song has been
    // playing for a while.
    std::ofstream(dir / "script.txt") << "until BackgroundImage 30\n"
                                         "expect TitleText #0 Star\n"
                                         "click BackgroundImage\n"
                                         "scene GameScene\n"
                                         "until ButtonGodMode 60\n"
                                         "expect ButtonGodMode GM\n"
                                         "expect ButtonGodMode ON\n"
                                         "click ButtonGodMode\n"
                                         "expect ButtonGodMode OFF\n"
                                         "gone HUD/LoadingScreen 60\n"
                                         "tap 640 520\n"
                                         "wait 4\n"
                                         "expect HUD/ScorePanel/Score 0\n"
                                         "scene GameScene\n";
    // Shields the run from the machine's own setup: the remote config variable is removed and the
    // deployment settings name a file this test does not create. Values are quoted because the
    // shell would split a phrase with a space, and the closing space separates the last variable
    // from the program's path.
    const std::string env =
        "env -u GLOWDASH_REMOTE_CONFIG_URL GLOWDASH_DEPLOYMENT_SETTINGS=" +
        ShellQuote((dir / "none.json").string()) +
        " GLOWDASH_CONTENT_TOOL_HOST=" + ShellQuote(served.Server().BaseUrl()) +
        " GLOWDASH_CONTENT_TOOL_STORAGE=" + ShellQuote(served.Server().StorageBase()) +
        " GLOWDASH_CONTENT_TOOL_PASSWORD=abc123 GLOWDASH_CONTENT_TOOL_FOLDER_KEY=" +
        ShellQuote(Kelmora::ContentTool::KelContentToolEncryption::Encrypt("songs", "abc123")) +
        " GLOWDASH_CONTENT_PASS_PHRASE=" + ShellQuote(key.passPhrase) +
        " GLOWDASH_CONTENT_SALT_HEX=0102030405060708 ";
    const std::string cmd =
        env + ShellQuote(GLOWDASH_GAME_PATH) + " --headless --content-tool --seed 1 --script " +
        ShellQuote((dir / "script.txt").string()) + " --data-dir " + ShellQuote((dir / "data").string()) +
        " >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
    // `system` returns a wait status and not the exit code, hence the two macros in the check
    // below.
    const int status = std::system(cmd.c_str());
    const std::string err = ReadAll(dir / "err");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_NE(err.find("click item 0"), std::string::npos);
    EXPECT_NE(err.find("map len: "), std::string::npos);
    EXPECT_EQ(err.find("read notes error"), std::string::npos);
    // Exactly one successful answer each: a second listing or a repeated download would fail the
    // test too.
    EXPECT_EQ(served.CountLines("GET /api/objects?folder=songs 200"), 1);
    EXPECT_EQ(served.CountLines("GET /storage/songs/Star_Kel.mp3 200"), 1);
    EXPECT_EQ(served.CountLines("GET /storage/songs/Star_Kel.bin 200"), 1);
    // Secrets stay out of the log.
    for (const char* secret : {"abc123", "author phrase"})
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
}

}  // namespace
