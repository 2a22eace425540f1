/*
 * Runs the tool's audio info command on files made in a temporary folder. A generated mp3 checks
 * the JSON it prints, and a text file and a missing path check that failure is one line on
 * standard error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../platform/audio/AudioTestSignals.hpp"
#include "../support/RunTool.hpp"
#include "../support/TempFolder.hpp"
#include "platform/audio/AudioDecoder.hpp"

namespace {

TEST(AudioTool, InfoPrintsFormatAndLength) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "tone.mp3").string();
    Engine::WriteAudioFile(path, Engine::AudioFileFormat::Mp3, 1, 22050,
                           TestSupport::Tone(1.5, 440, 22050, 1));
    // The empty string stands for the run without an option and is left out of the arguments. Both
    // runs must report the same values.
    for (const char* flag : {"", "--decode"}) {
        std::vector<std::string> args{"audio", "info", path};
        if (*flag) args.emplace_back(flag);
        const auto result = TestSupport::RunTool(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json.at("channels"), 1);
        EXPECT_EQ(json.at("sampleRate"), 22050);
        // 1.5 s at 22050 Hz is 33075 frames. The match is exact, so padding added by the mp3
        // encoder must not be counted.
        EXPECT_EQ(json.at("frames"), 33075);
        EXPECT_NEAR(json.at("seconds").get<double>(), 1.5, 1e-9);
    }
}

TEST(AudioTool, InfoFailsWithOneLineForNonAudio) {
    TestSupport::TempFolder dir;
    const auto path = dir / "notes.txt";
    std::ofstream(path) << "not audio\n";
    for (const auto& file : {path.string(), (dir / "missing.ogg").string()}) {
        const auto result = TestSupport::RunTool({"audio", "info", file, "--decode"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err.rfind("Cannot decode audio", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace
