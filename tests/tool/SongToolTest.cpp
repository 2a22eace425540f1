/*
 * Runs the tool's content render and content map commands on one small MIDI song and checks the
 * exit code, the printed JSON and the written file. WriteMidi puts the song into a temporary
 * folder; the tests hand its path to RunTool and read the result back, the WAV through
 * AudioDecoder and the CSV as text. The last test gives both commands files they must refuse.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../content/MidiBytes.hpp"
#include "../support/RunTool.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"

using TestSupport::RunTool;

namespace {

std::string WriteMidi(const TestSupport::TempFolder& folder) {
    using namespace MidiBytes;
    // 480 ticks last half a second here. The channel 1 note fills ticks 0 to 480; the notes on
    // channels 14 and 15 start at ticks 0, 480 and 720, the 0, 0.5 and 0.75 s of the map test. The
    // last one ends at tick 780, so a render that played them would report more notes and run
    // longer.
    const Bytes midi = File({Join({Tempo(0, 500000), Ev(0, {0xC1, 38}), On(0, 36, 1), On(0, 120, 15),
                                   Off(60, 120, 15), Off(420, 36, 1), On(0, 121, 14), Off(60, 121, 14),
                                   On(180, 120, 15), Off(60, 120, 15), EndOfTrack()})});
    const auto path = folder / "song.mid";
    Engine::FileSystem::WriteAtomic(path, midi);
    return path.string();
}

}  // namespace

TEST(SongTool, RenderWritesTheSongWithItsTail) {
    TestSupport::TempFolder folder;
    const auto midi = WriteMidi(folder);
    struct Case {
        std::vector<std::string> tail;
        double seconds;  // half a second of notes and the tail
    };
    // Without the option the tail is 2.5 s: 0.5 + 2.5 = 3.0 s, or 132,300 frames.
    for (const Case& c : {Case{{}, 3.0}, Case{{"--tail", "1"}, 1.5}, Case{{"--tail", "0"}, 0.5}}) {
        const auto out = (folder / "out" / "song.wav").string();
        std::vector<std::string> args{"content", "render"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        args.insert(args.end(), {midi, out});
        const auto result = RunTool(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json["notes"], 1);
        EXPECT_LE(json["peak"].get<double>(), 0.89 + 1e-6);
        Engine::AudioDecoder decoder(Engine::AudioInput::File(out));
        EXPECT_EQ(decoder.Channels(), 2);
        EXPECT_EQ(decoder.Frames(), static_cast<int64_t>(c.seconds * 44100)) << c.seconds;
        // The temporary file beside the output must be gone once the command has succeeded.
        EXPECT_FALSE(std::filesystem::exists(out + ".part.wav"));
    }
    EXPECT_EQ(RunTool({"content", "render", "--tail", "-1", midi, (folder / "x.wav").string()}).exitCode, 1);
}

TEST(SongTool, MapWritesTheChartAsANoteMap) {
    TestSupport::TempFolder folder;
    const auto out = (folder / "song.csv").string();
    const auto result = RunTool({"content", "map", WriteMidi(folder), out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["tiles"], 2);
    EXPECT_EQ(json["orbs"], 1);
    EXPECT_EQ(json["hoops"], 0);
    EXPECT_EQ(Engine::FileSystem::ReadText(out),
              "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n"
              "0.000000,Single,False,False,0.000000,120,0,0,0\n"
              "0.000000,Single,False,False,0.500000,121,1,1,1\n"
              "0.000000,Single,False,False,0.750000,120,0,2,2\n");
}

TEST(SongTool, FailuresAreOneLine) {
    TestSupport::TempFolder folder;
    const auto midi = WriteMidi(folder);
    // The header's fourth letter is wrong, so the file exists but is no MIDI file.
    Engine::FileSystem::WriteAtomic(folder / "bad.mid", std::vector<uint8_t>{'M', 'T', 'h', 'x'});
    const std::vector<std::vector<std::string>> cases = {
        {"content", "render", midi, (folder / "song.flac").string()},
        {"content", "render", (folder / "bad.mid").string(), (folder / "x.ogg").string()},
        {"content", "map", (folder / "bad.mid").string(), (folder / "x.csv").string()},
        {"content", "map", (folder / "absent.mid").string(), (folder / "x.csv").string()},
    };
    for (const auto& args : cases) {
        const auto result = RunTool(args);
        EXPECT_EQ(result.exitCode, 1) << args[1] << " " << args[2];
        // One newline means one message line, neither silence nor a trace of several lines.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}
