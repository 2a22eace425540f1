// An own track played by the game binary: a save file with a user-track record naming an audio
// file the test writes, then `glowdash --headless --song user_N --autoplay`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/SettingsAssets.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/Resources.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"

namespace {

// A file that cannot be opened gives an empty string, because the stream iterators then meet the
// end at once. The asserts on the text fail later instead of this helper.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the save location from the shipped game settings instead of repeating it here, so the
// saves this test writes and reads follow a change of PathSaves.
std::string SavePath() {
    const Engine::Resources shipped(Engine::Resources::DefaultRoot());
    return Lumenrun::SettingsAssets::LoadGameSettings(
               [&shipped](const std::string& path) { return shipped.LoadText(path); })
        ->PathSaves;
}

// exitCode keeps -1 unless the command ended by a normal exit, so it can match neither the 0 nor
// the 1 that the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the game as a child process through the shell, with dir/data as its data folder. Both
// output files are overwritten on each call, so their text is read back before the next run. The
// paths stand in single quotes because they may hold spaces; songId is not quoted and has to be
// one plain word.
Outcome PlayHeadless(const TestSupport::TempFolder& dir, const std::string& songId) {
    const auto out = dir / "out.txt";
    const auto err = dir / "err.txt";
    const std::string cmd = std::string(GLOWDASH_GAME_PATH) + " --headless --song " + songId +
                            " --autoplay --seed 5 --data-dir '" + (dir / "data").string() + "' >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    // system() gives a wait status, not the exit code: on Linux an exit with 1 comes back as 256,
    // which WEXITSTATUS turns into 1.
    const int status = std::system(cmd.c_str());
    Outcome o;
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    o.out = ReadText(out);
    o.err = ReadText(err);
    return o;
}

TEST(OwnTrackLaunch, PerfectAutoplayOfAnOwnTrackFinishesWithThreeStarsAndSavesItsRecord) {
    TestSupport::TempFolder dir;
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    // The space and the extra dot make the name a harder case for the save record and for the
    // loader.
    const auto music = dir / "Own Tune.final.wav";
    Engine::WriteAudioFile(music.string(), Engine::AudioFileFormat::Wav, 1, 11025,
                           TestSupport::Tone(10.0, 330, 11025, 1));
    auto save = std::make_shared<Lumenrun::DataSave>();
    // No such file is ever written. This record takes the id user_0, so the playable one becomes
    // user_1, and it serves as the missing file at the end of the test.
    save->AddUserTrackSave((dir / "elsewhere.mp3").string(), 100);
    ASSERT_EQ(save->AddUserTrackSave(music.string(), 120), "user_1");
    // The save has to be on disk before the launch, since the child process shares no memory with
    // the test.
    Lumenrun::DataSaver(data).Save(SavePath(), save);

    const Outcome run = PlayHeadless(dir, "user_1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json r = nlohmann::json::parse(run.out);
    EXPECT_EQ(r["songId"], "user_1");
    EXPECT_EQ(r["stars"], 3);
    EXPECT_EQ(r["deathChallenge"], "finish_level");
    EXPECT_EQ(r["levelProgress"], 100);
    EXPECT_GT(r["score"].get<int64_t>(), 0);

    // Loads the file afresh: the run changed it from another process, while the object in save
    // still holds the values from before.
    auto onDisk = Lumenrun::DataSaver(data).Load<Lumenrun::DataSave>(SavePath());
    const Lumenrun::UserTrackSave& played = onDisk->GetUserTrackSave("user_1");
    EXPECT_EQ(played.StarsCount, 3);
    EXPECT_EQ(played.Score, r["score"].get<int64_t>());
    EXPECT_EQ(played.BPM, 120);
    EXPECT_EQ(onDisk->GetUserTrackSave("user_0").StarsCount, 0) << "the other own track is untouched";
    // A null ContentTracks counts as holding no record, and the && keeps it from being
    // dereferenced.
    EXPECT_FALSE(onDisk->ContentTracks && onDisk->ContentTracks->Contains("user_1"))
        << "an own track's result is not a catalogue record";

    // An own track whose file is gone: exit 1 with the error, nothing saved for it.
    const Outcome missing = PlayHeadless(dir, "user_0");
    EXPECT_EQ(missing.exitCode, 1) << missing.out;
    EXPECT_NE(missing.err.find("glowdash: audio of own track user_0 did not load"), std::string::npos)
        << missing.err;
}

}  // namespace

namespace {

// An own track whose file is cut short plays the part that is there; a file that is there but is
// not audio is refused as such, not as a missing file.
TEST(OwnTrackLaunch, ACutShortTrackPlaysWhatItHasAndANonAudioFileIsNamedSo) {
    TestSupport::TempFolder dir;
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    const auto cut = dir / "cut.ogg";
    Engine::WriteAudioFile(cut.string(), Engine::AudioFileFormat::Ogg, 2, 44100,
                           TestSupport::Tone(16.0, 330, 44100, 2));
    // Drops the second half of the bytes. Ogg is a sequence of pages, so the first half can still
    // be decoded without the rest.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    const auto text = dir / "notes.mp3";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // game opens it. The .mp3 ending shows that the content decides, not the name.
    std::ofstream(text) << "a shopping list, not a song\n";
    auto save = std::make_shared<Lumenrun::DataSave>();
    ASSERT_EQ(save->AddUserTrackSave(cut.string(), 120), "user_0");
    ASSERT_EQ(save->AddUserTrackSave(text.string(), 120), "user_1");
    Lumenrun::DataSaver(data).Save(SavePath(), save);

    const Outcome played = PlayHeadless(dir, "user_0");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const nlohmann::json r = nlohmann::json::parse(played.out);
    EXPECT_EQ(r["deathChallenge"], "finish_level");
    EXPECT_EQ(r["levelProgress"], 100);

    const Outcome refused = PlayHeadless(dir, "user_1");
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_NE(refused.err.find(
                  "glowdash: audio of own track user_1 did not load: Cannot decode audio from file://" +
                  text.string() + ": not an audio file"),
              std::string::npos)
        << refused.err;
}

}  // namespace
