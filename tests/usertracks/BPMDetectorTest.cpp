#include "usertracks/BPMDetector.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "core/Signals.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/SignalBus.hpp"
#include "support/Headless.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using Lumenrun::BPMDetector;
using Lumenrun::SignalOnBpmDetected;

// Writes a 4.5 ms burst of a 2 kHz tone at `second` into channel data (every channel).
void AddClick(std::vector<float>& data, int rate, int channels, double second) {
    const auto first = static_cast<int64_t>(std::llround(second * rate));
    const auto length = static_cast<int64_t>(std::llround(0.0045 * rate));
    for (int64_t i = 0; i < length; ++i) {
        const auto v =
            static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 2000.0 * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>((first + i) * channels + c)] = v;
    }
}

// 60 s of clicks in silence. The first half clicks every 0.25 s; the analysed second half clicks
// every 21,600/44,100 s (122.5 per minute), each click in the middle of the 3,600-value window
// 6m + 3 of that half, so exactly one window per click is loud.
std::vector<float> ClickTrack(int rate, int channels) {
    std::vector<float> data(static_cast<size_t>(60 * rate * channels), 0.0f);
    for (double t = 0.1; t < 29.5; t += 0.25) AddClick(data, rate, channels, t);
    for (int window = 3; window * 3600 + 3600 < 30 * 44100; window += 6)
        AddClick(data, rate, channels, 30.0 + (window * 3600 + 1800) / 44100.0 - 0.00225);
    return data;
}

// Windows of the half: 367; beat windows looked at: 10 ... 356, holding the clicks of windows
// 15, 21, ..., 351: 57 of them in half a minute.
constexpr double kClickTrackRaw = 114.0;
constexpr int32_t kClickTrackBpm = 98;  // 114 × 0.86 = 98.04

struct SignalLog {
    explicit SignalLog(Engine::SignalBus& bus) {
        bus.Subscribe<SignalOnBpmDetected>(
            this, [this](const SignalOnBpmDetected& s) { received.push_back(s.BPM); });
    }
    std::vector<int32_t> received;
};

TEST(BPMDetector, FoldsTheRawTempo) {
    struct Case {
        double raw;
        int32_t bpm;
    };
    for (const Case& c : {
             Case{140.5, 120},                             // 140 (half to even) × 0.86 = 120.4
             Case{60.0, 104},                              // 51.6 → 52, doubled
             Case{250.0, 107},                             // 215, halved
             Case{75.0, 128},                              // 64.5 → 64 (half to even), doubled
             Case{421.0, 90},                              // 362 → 181 → 90
             Case{420.0, 180},                             // 361 → 180
             Case{114.0, 98}, Case{0.0, 0}, Case{0.4, 0},  // rounds to no beat at all
             Case{1.0, 1 * 128},                           // 0.86 → 1, doubled seven times
         }) {
        EXPECT_EQ(BPMDetector::FoldTempo(c.raw), c.bpm) << c.raw;
    }
}

TEST(BPMDetector, SampleValuesAreTruncatedSixteenBitValues) {
    EXPECT_EQ(BPMDetector::ToSample16(1.0f), 32767);
    EXPECT_EQ(BPMDetector::ToSample16(-1.0f), -32767);
    EXPECT_EQ(BPMDetector::ToSample16(0.5f), 16383);    // 16383.5 truncated
    EXPECT_EQ(BPMDetector::ToSample16(-0.5f), -16383);  // toward zero
    EXPECT_EQ(BPMDetector::ToSample16(1.5f), -16386);   // 49150.5 → 49150, low 16 bits
    EXPECT_EQ(BPMDetector::ToSample16(NAN), 0);
    EXPECT_EQ(BPMDetector::ToSample16(INFINITY), 0);
}

// 21 windows of 3,601 values need 75,602 analysed values; one fewer leaves 20 and reports 0
// although the middle window holds a click.
TEST(BPMDetector, FewerThanTwentyOneWindowsReportZero) {
    for (int64_t half : {int64_t{75601}, int64_t{75602}}) {
        std::vector<float> data(static_cast<size_t>(half * 2 * 2), 0.0f);
        AddClick(data, 44100, 2, (static_cast<double>(half) + 10 * 3600 + 1000) / 44100.0);
        auto clip = Engine::AudioClip::Create("short", 2, 44100, data);
        Engine::SignalBus bus;
        SignalLog log(bus);
        const double raw = BPMDetector::DetectBPM(*clip, true, bus);
        if (half == 75601) {
            EXPECT_EQ(raw, 0.0);
            EXPECT_EQ(log.received, std::vector<int32_t>{0});
        } else {
            // One beat window in 75,602 / 44,100 / 60 minutes (single precision).
            EXPECT_DOUBLE_EQ(raw, 1.0 / static_cast<double>(75602.0f / 44100.0f / 60.0f));
            EXPECT_EQ(log.received, std::vector<int32_t>{BPMDetector::FoldTempo(raw)});
        }
    }
    Engine::SignalBus bus;
    SignalLog log(bus);
    EXPECT_EQ(BPMDetector::DetectBPM(*Engine::AudioClip::Create("empty", 2, 44100, {}), true, bus), 0.0);
    EXPECT_EQ(log.received, std::vector<int32_t>{0});
}

// The click track gives the same count in every layout: the first channel and the real rate are
// honoured. Only the second half is analysed (the first half's clicks would double the count).
TEST(BPMDetector, ClickTrackInEveryLayout) {
    struct Layout {
        int rate;
        int channels;
    };
    for (const Layout& layout : {Layout{44100, 2}, Layout{44100, 1}, Layout{48000, 2}, Layout{22050, 1}}) {
        auto clip = Engine::AudioClip::Create("clicks", layout.channels, layout.rate,
                                              ClickTrack(layout.rate, layout.channels));
        Engine::SignalBus bus;
        SignalLog log(bus);
        EXPECT_DOUBLE_EQ(BPMDetector::DetectBPM(*clip, false, bus), kClickTrackRaw)
            << layout.rate << " Hz, " << layout.channels << " channels";
        EXPECT_TRUE(log.received.empty());
        EXPECT_DOUBLE_EQ(BPMDetector::DetectBPM(*clip, true, bus), kClickTrackRaw);
        EXPECT_EQ(log.received, std::vector<int32_t>{kClickTrackBpm});
    }
}

// Only the first channel is analysed: clicks on the second channel alone are not heard.
TEST(BPMDetector, OnlyTheFirstChannelCounts) {
    auto data = ClickTrack(44100, 2);
    for (size_t i = 0; i < data.size(); i += 2) data[i] = 0.0f;
    Engine::SignalBus bus;
    EXPECT_EQ(BPMDetector::DetectBPM(*Engine::AudioClip::Create("right", 2, 44100, data), false, bus), 0.0);
}

class DetectFromFile : public ::testing::Test {
protected:
    // Runs the routine on a headless engine until it has reported.
    std::vector<int32_t> Detect(const std::string& path) {
        SignalLog log(engine_->Signals());
        engine_->Routines().Start(BPMDetector::StartDetectingBPMFromFile(*engine_, path, true));
        for (int i = 0; i < 20000 && log.received.empty(); ++i) {
            engine_.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return log.received;
    }

    TestSupport::TempFolder folder_;
    TestSupport::HeadlessEngine engine_;
};

TEST_F(DetectFromFile, Mp3ClickTrack) {
    const auto path = (folder_ / "my song.mp3").string();  // a space, as player files have
    Engine::WriteAudioFile(path, Engine::AudioFileFormat::Mp3, 2, 44100, ClickTrack(44100, 2));
    EXPECT_EQ(Detect(path), std::vector<int32_t>{kClickTrackBpm});

    const auto result = TestSupport::RunTool({"bpm", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = nlohmann::json::parse(result.out);
    EXPECT_NEAR(out.at("raw").get<double>(), kClickTrackRaw, 1e-9);
    EXPECT_EQ(out.at("bpm").get<int>(), kClickTrackBpm);
}

TEST_F(DetectFromFile, UnreadableFilesReportZero) {
    const auto text = folder_ / "notes.mp3";
    std::ofstream(text) << "not audio at all, just a text file with an mp3 name\n";
    EXPECT_EQ(Detect(text.string()), std::vector<int32_t>{0});
    EXPECT_EQ(Detect((folder_ / "missing.mp3").string()), std::vector<int32_t>{0});

    const auto result = TestSupport::RunTool({"bpm", text.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

}  // namespace
