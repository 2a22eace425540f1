/*
 * Tests the tool's content publish and content serve commands from the outside, through exit
 * codes, output, files and HTTP. The publish tests build a small MIDI file and a wave file, pass
 * them with a fixed key and decrypt the result with the same key. The serve tests start the tool
 * as a child process, read its address from the first line it prints, send requests and then end
 * it with a signal. A second server holding a port gives the failure case.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "content/CryptoHelper.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "content/MidiBytes.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
using TestSupport::RunTool;

// The salt is eight bytes in hex. The publish test spells out the same bytes, 0, 0x11 up to 0x77,
// when it decrypts, so the two must change together.
const std::vector<std::string> kKey = {"--pass-phrase", "author phrase", "--salt", "0011223344556677"};

// args is a copy, so the caller's list stays as it was and calls can be nested.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A MIDI file with `count` tiles at Easy (note 72) a half beat apart.
std::vector<uint8_t> EasyMidi(int count, uint8_t note = 72) {
    using namespace MidiBytes;
    // 500000 microseconds a beat is tempo 120. The first note starts at once. Each later one
    // starts 180 ticks after the one before has ended, and with the 60 ticks that one was held
    // this makes 240 from start to start.
    Bytes events = Tempo(0, 500000);
    for (int i = 0; i < count; ++i) Append(events, Join({On(i == 0 ? 0 : 180, note), Off(60, note)}));
    Append(events, EndOfTrack());
    return File({events});
}

// dir must stay the first member: the two paths are built from it, and members are initialised in
// the order of their declaration.
struct Inputs {
    TestSupport::TempFolder dir;
    fs::path midi = dir / "song.mid";
    fs::path audio = dir / "Sun Rise_Kel.wav";
    Inputs() {
        Engine::FileSystem::WriteAtomic(midi, EasyMidi(8));
        // 11025 samples at 11025 Hz make one second, the length the publish test expects back. The
        // sign changes every 20 samples, which gives a square wave of about 276 Hz.
        std::vector<float> tone(11025);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 20) % 2 ? 0.3f : -0.3f;
        Engine::WriteAudioFile(audio.string(), Engine::AudioFileFormat::Wav, 1, 11025, tone);
    }
};

TEST(ContentPublish, PutsTheEncryptedNotesBesideTheAudioAsMp3) {
    Inputs in;
    // Neither served nor songs exists yet, so publish has to create the whole path.
    const fs::path folder = in.dir / "served" / "songs";
    const auto r =
        RunTool(With({"content", "publish", in.midi.string(), in.audio.string(), folder.string()}, kKey));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["notes"], 8);
    const fs::path notes = folder / "Sun Rise_Kel.bin";
    const fs::path song = folder / "Sun Rise_Kel.mp3";
    EXPECT_EQ(out["content"], notes.string());
    ASSERT_TRUE(fs::is_regular_file(song));
    EXPECT_EQ(Kelmora::Content::CryptoHelper::DeCryptContentFile(
                  Engine::FileSystem::ReadBytes(notes),
                  {"author phrase", {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}}),
              EasyMidi(8));
    // The audio became an mp3 that decodes to the same length.
    Engine::AudioDecoder decoded(Engine::AudioInput::File(song.string()));
    // An mp3 holds whole frames and its encoder may pad the ends, so the length may be off by a
    // tenth of a second.
    EXPECT_NEAR(static_cast<double>(decoded.Frames()) / decoded.SampleRate(), 1.0, 0.1);
}

TEST(ContentPublish, RefusesWhatWouldNotPlay) {
    Inputs in;
    // A well-formed file whose four tiles use note 120 instead of 72, so it loads but has nothing
    // to play at Easy.
    Engine::FileSystem::WriteAtomic(in.dir / "hard.mid", EasyMidi(4, 120));
    Engine::FileSystem::WriteAtomic(in.dir / "text.mid", std::vector<uint8_t>{'h', 'i'});
    const std::string folder = (in.dir / "served" / "songs").string();
    // Each case spoils one input and keeps the others good. The third passes the MIDI file as the
    // audio, and the last gives a name that would lead out of the folder.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{(in.dir / "hard.mid").string(), in.audio.string(), folder}, "no notes at Easy"},
        {{(in.dir / "text.mid").string(), in.audio.string(), folder}, "Midi Failed to Load!"},
        {{in.midi.string(), in.midi.string(), folder}, "does not load"},
        {{in.midi.string(), in.audio.string(), folder, "--name", "../x"}, "not a usable song file name"},
    };
    for (const Case& c : cases) {
        // The key is added to every case, so a missing key cannot be the reason for the failure.
        const auto r = RunTool(With(With({"content", "publish"}, c.args), kKey));
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A refused publish must not leave the song behind. This is the name the audio file would have
    // given it.
    EXPECT_FALSE(fs::exists(folder + "/Sun Rise_Kel.mp3"));
}

TEST(ContentServe, ServesAFolderOnLoopbackAndLogsEachRequest) {
    TestSupport::TempFolder dir;
    fs::create_directories(dir / "songs");
    std::ofstream(dir / "songs" / "a.mp3") << "bytes";
    const fs::path out = dir / "out", err = dir / "err";
    // The server runs until it is told to stop, so it gets its own process while the test goes on
    // as its client.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Port 0 lets the system choose a free port, so the test cannot collide with another
        // program. The chosen one is read from the tool's output below.
        const std::string cmd =
            TestSupport::ShellQuote(GLOWDASH_TOOL_PATH) + " content serve " +
            TestSupport::ShellQuote(dir.Path().string()) + " --port 0 --folder-key-password abc123 >" +
            TestSupport::ShellQuote(out.string()) + " 2>" + TestSupport::ShellQuote(err.string());
        // The exec in the command replaces the shell with the tool, so pid is the tool itself: the
        // SIGTERM below reaches it and waitpid gets its exit status. If execl fails, _exit ends
        // the child before it can run on into the rest of the test.
        execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    nlohmann::json started;
    // Looks for the first line up to 2000 times, 5 ms apart, so for about 10 s. The file is opened
    // anew each time because the child may not have created it yet.
    for (int i = 0; i < 2000 && started.is_null(); ++i) {
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line) && !line.empty()) started = nlohmann::json::parse(line);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(started.is_null());
    const std::string host = started["host"];
    EXPECT_EQ(host.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(started["storage"], host + "/storage/");
    ASSERT_EQ(started["folders"].size(), 1u);
    EXPECT_EQ(Kelmora::ContentTool::KelContentToolEncryption::Decrypt(started["folders"][0]["folder_key"],
                                                                      "abc123", {}),
              "songs");

    httplib::Client client(host);
    const auto listing = client.Get("/api/objects?folder=songs");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, 200);
    const auto entries = nlohmann::json::parse(listing->body);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["Key"], "songs/a.mp3");
    EXPECT_EQ(client.Get("/storage/songs/a.mp3")->body, "bytes");
    const auto missing = client.Get("/api/objects?folder=nope");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(nlohmann::json::parse(missing->body)["error"], "no folder named nope");

    // The tool must take SIGTERM as a request to stop and exit with 0. WIFEXITED would be false if
    // the signal had killed it. Waiting for the end also means the log is complete when it is
    // read.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream log(err);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("GET /api/objects?folder=songs 200"), std::string::npos) << logged;
    EXPECT_NE(logged.find("GET /api/objects?folder=nope 404"), std::string::npos) << logged;
}

TEST(ContentServe, SaysWhyItCannotServe) {
    TestSupport::TempFolder dir;
    const auto missing = RunTool({"content", "serve", (dir / "none").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no folder"), std::string::npos) << missing.err;
    // A port another server listens on.
    httplib::Server other;
    const int port = other.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so it needs a thread of its own. The wait below makes sure the
    // server is up before the tool tries the port.
    std::thread listening([&other] { other.listen_after_bind(); });
    while (!other.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto taken = RunTool({"content", "serve", dir.Path().string(), "--port", std::to_string(port)});
    other.stop();
    // The thread must be joined before it goes out of scope, as destroying a joinable std::thread
    // ends the program.
    listening.join();
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << taken.err;
}

}  // namespace
