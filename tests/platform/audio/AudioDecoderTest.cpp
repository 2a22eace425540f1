#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "../../support/TempFolder.hpp"
#include "AudioTestSignals.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"

namespace {

using Engine::AudioClip;
using Engine::AudioClipLoadType;
using Engine::AudioFileFormat;

struct FormatCase {
    const char* name;
    AudioFileFormat format;
    int rate;
    int channels;
};

class DecodeFormats : public ::testing::TestWithParam<FormatCase> {};

// A tone that starts exactly 1 s in must start 1 s in after decoding: mp3's encoder delay and
// padding are removed (gapless), for in-memory and streamed clips alike.
TEST_P(DecodeFormats, ToneStartsOnTimeAndLengthIsExact) {
    const auto& c = GetParam();
    TestSupport::TempFolder dir;
    const auto path = (dir / (std::string("tone.") + c.name)).string();
    const auto tone = TestSupport::Tone(2.5, 440.0, c.rate, c.channels, 1.0);
    Engine::WriteAudioFile(path, c.format, c.channels, c.rate, tone);
    const int64_t expectedOnset = TestSupport::OnsetFrame(tone, c.channels);

    for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
        auto clip = AudioClip::Open("tone", Engine::AudioInput::File(path), type);
        ASSERT_TRUE(clip->LoadAudioData());
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->samples(), static_cast<int64_t>(tone.size()) / c.channels);
        EXPECT_NEAR(clip->length(), 2.5f, 1e-4f);
        std::vector<float> data(static_cast<size_t>(clip->samples() * c.channels));
        ASSERT_TRUE(clip->GetData(data, 0));
        EXPECT_NEAR(TestSupport::OnsetFrame(data, c.channels), expectedOnset, 2) << c.name;
        // A read from an offset lands on the same samples.
        std::vector<float> part(static_cast<size_t>(1000 * c.channels));
        ASSERT_TRUE(clip->GetData(part, expectedOnset - 500));
        EXPECT_NEAR(TestSupport::OnsetFrame(part, c.channels), 500, 2) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormats,
                         ::testing::Values(FormatCase{"wav", AudioFileFormat::Wav, 44100, 2},
                                           FormatCase{"ogg", AudioFileFormat::Ogg, 44100, 2},
                                           FormatCase{"mp3", AudioFileFormat::Mp3, 44100, 2},
                                           FormatCase{"mp3_48k_mono", AudioFileFormat::Mp3, 48000, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// A whole-file decode fills one buffer of the declared length: the result holds no second,
// larger allocation (peak memory is the decoded size, not twice it).
TEST(AudioDecoder, DecodeAllFillsOneBufferOfTheDeclaredLength) {
    TestSupport::TempFolder dir;
    for (auto [name, format] :
         {std::pair{"wav", AudioFileFormat::Wav}, std::pair{"ogg", AudioFileFormat::Ogg},
          std::pair{"mp3", AudioFileFormat::Mp3}}) {
        const auto path = (dir / (std::string("long.") + name)).string();
        Engine::WriteAudioFile(path, format, 2, 44100, TestSupport::Tone(3.0, 440.0, 44100, 2, 0.5));
        Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
        const int64_t declared = decoder.Frames();
        const auto all = decoder.DecodeAll();
        EXPECT_EQ(static_cast<int64_t>(all.size()), declared * 2) << name;
        EXPECT_LE(all.capacity(), all.size() + 4096 * 2) << name;
    }
}

// mp3 seeks land inside the bit reservoir of earlier frames; the decoder must still return the
// very samples a straight decode gives, at any target.
TEST(AudioDecoder, Mp3SeekIsSampleExact) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "sweep.mp3").string();
    std::vector<float> sweep(size_t{44100} * 4 * 2);
    for (size_t i = 0; i < sweep.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 44100;
        sweep[i * 2] = sweep[i * 2 + 1] =
            static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (200 + 300 * t) * t));
    }
    Engine::WriteAudioFile(path, AudioFileFormat::Mp3, 2, 44100, sweep);
    Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
    const auto all = decoder.DecodeAll();
    for (int64_t target : {int64_t{44000}, int64_t{100000}, int64_t{1000}, int64_t{150000}, int64_t{60000}}) {
        decoder.Seek(target);
        std::vector<float> chunk(size_t{2000} * 2);
        ASSERT_EQ(decoder.Read(chunk), 2000);
        float worst = 0;
        for (size_t i = 0; i < chunk.size(); ++i)
            worst = std::max(worst, std::abs(chunk[i] - all[static_cast<size_t>(target * 2) + i]));
        EXPECT_EQ(worst, 0.0f) << "seek to " << target;
    }
}

// ReadFrames gives the very samples of a full decode from any offset, for streamed, unloaded and
// in-memory clips alike, and stops at the end of the clip instead of wrapping.
TEST(AudioDecoder, ReadFramesDecodesOnlyThePartAsked) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "tone.mp3").string();
    Engine::WriteAudioFile(path, AudioFileFormat::Mp3, 2, 44100, TestSupport::Tone(3.0, 440, 44100, 2, 0.5));
    const auto all = Engine::AudioDecoder(Engine::AudioInput::File(path)).DecodeAll();
    const auto total = static_cast<int64_t>(all.size() / 2);
    const std::vector<std::shared_ptr<AudioClip>> clips{
        AudioClip::Open("stream", Engine::AudioInput::File(path), AudioClipLoadType::Streaming),
        AudioClip::Open("unloaded", Engine::AudioInput::File(path), AudioClipLoadType::DecompressOnLoad),
        AudioClip::Create("memory", 2, 44100, all)};
    for (const auto& clip : clips) {
        for (int64_t offset : {int64_t{0}, int64_t{70001}, total - 5000}) {
            std::vector<float> got;
            const int64_t frames = clip->ReadFrames(offset, 40000, [&](std::span<const float> part) {
                EXPECT_EQ(part.size() % 2, 0u);
                got.insert(got.end(), part.begin(), part.end());
            });
            const int64_t expected = std::min<int64_t>(40000, total - offset);
            ASSERT_EQ(frames, expected) << clip->name() << " at " << offset;
            ASSERT_EQ(got.size(), static_cast<size_t>(expected * 2));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + offset * 2))
                << clip->name() << " at " << offset;
        }
        EXPECT_EQ(clip->ReadFrames(total + 10, 100, [](std::span<const float>) { FAIL(); }), 0)
            << clip->name();
    }
    EXPECT_EQ(clips[1]->loadState(), Engine::AudioDataLoadState::Unloaded);
}

TEST(AudioDecoder, DecodesFromMemory) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "tone.ogg").string();
    Engine::WriteAudioFile(path, AudioFileFormat::Ogg, 2, 44100, TestSupport::Tone(1.0, 440, 44100, 2, 0.5));
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    auto clip = AudioClip::Open("mem", Engine::AudioInput::Memory(bytes), AudioClipLoadType::Streaming);
    EXPECT_EQ(clip->samples(), 44100);
    std::vector<float> data(size_t{44100} * 2);
    ASSERT_TRUE(clip->GetData(data, 0));
    EXPECT_NEAR(TestSupport::OnsetFrame(data, 2), 22050, 2);
}

// Input that is not audio, or not enough of it, is an AudioError saying what is wrong with it:
// a file that is there but holds no sound is "not an audio file", whatever its name says.
TEST(AudioDecoder, BadInputIsAnErrorThatSaysWhy) {
    TestSupport::TempFolder dir;
    const auto good = (dir / "good.wav").string();
    Engine::WriteAudioFile(good, AudioFileFormat::Wav, 2, 44100, TestSupport::Tone(0.5, 440));
    std::ifstream in(good, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::create_directory(dir / "folder.ogg");

    struct Case {
        std::string name;
        std::optional<std::string> content;  // none: the file is not written
        std::string reason;
    };
    const std::vector<Case> cases{
        {"text.mp3", "this is not audio at all, just some words in a file\n", "not an audio file"},
        {"text.txt", "plain words\n", "not an audio file"},
        {"empty.ogg", "", "not an audio file"},
        {"header_only.wav", wav.substr(0, 20), "not an audio file"},
        {"html.mp3", "<html><body>404 Not Found</body></html>", "not an audio file"},
        {"nope.mp3", std::nullopt, "no such file"},
        {"folder.ogg", std::nullopt, "not a regular file"},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        if (c.content) std::ofstream(path, std::ios::binary) << *c.content;
        const std::string expected = "Cannot decode audio from " + path.string() + ": " + c.reason;
        for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
            try {
                AudioClip::Open(c.name, Engine::AudioInput::File(path.string()), type);
                ADD_FAILURE() << c.name << " opened";
            } catch (const Engine::AudioError& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
        if (!c.content) continue;
        // The same bytes from memory (a download) name their source by its label.
        auto bytes = std::make_shared<std::vector<uint8_t>>(c.content->begin(), c.content->end());
        try {
            AudioClip::Open(c.name, Engine::AudioInput::Memory(bytes, "file://" + path.string()),
                            AudioClipLoadType::Streaming);
            ADD_FAILURE() << c.name << " opened from memory";
        } catch (const Engine::AudioError& e) {
            EXPECT_EQ(e.what(), "Cannot decode audio from file://" + path.string() + ": " + c.reason);
        }
    }
}

// A file cut short decodes the part that is there; its length is what was decoded, whether the
// clip is decoded at once or streamed (an Ogg stream cut short declares no length at all).
TEST(AudioDecoder, TruncatedFileGivesWhatIsThere) {
    TestSupport::TempFolder dir;
    for (auto [name, format] :
         {std::pair{"cut.wav", AudioFileFormat::Wav}, std::pair{"cut.mp3", AudioFileFormat::Mp3},
          std::pair{"cut.ogg", AudioFileFormat::Ogg}}) {
        const auto path = dir / name;
        // Long enough that half of a Vorbis stream of a steady tone is more than its header pages.
        constexpr int64_t kFrames = int64_t{8} * 44100;
        Engine::WriteAudioFile(path.string(), format, 2, 44100, TestSupport::Tone(8.0, 440));
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
            // A streamed mp3 keeps its header's length: the decoder does not read it through.
            if (format == AudioFileFormat::Mp3 && type == AudioClipLoadType::Streaming) continue;
            auto clip = AudioClip::Open(name, Engine::AudioInput::File(path.string()), type);
            ASSERT_TRUE(clip->LoadAudioData()) << name;
            EXPECT_GT(clip->samples(), kFrames / 5) << name;
            EXPECT_LT(clip->samples(), kFrames * 4 / 5) << name;
            std::vector<float> data(1024);
            EXPECT_TRUE(clip->GetData(data, clip->samples() - 100)) << name;  // wraps, no overrun
        }
        Engine::AudioDecoder decoder(Engine::AudioInput::File(path.string()));
        std::vector<float> first(size_t{4096} * 2);
        ASSERT_EQ(decoder.Read(first), 4096) << name;
        const std::vector<float> all =
            Engine::AudioDecoder(Engine::AudioInput::File(path.string())).DecodeAll();
        if (format != AudioFileFormat::Mp3) {  // an mp3 header's length is an estimate
            EXPECT_EQ(static_cast<int64_t>(all.size()) / 2, decoder.Frames()) << name;
        }
        ASSERT_GE(all.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()))
            << name << ": reading starts at the start";
    }
}

TEST(AudioClip, UnloadReleasesAndReloads) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "a.wav").string();
    Engine::WriteAudioFile(path, AudioFileFormat::Wav, 1, 22050, TestSupport::Tone(1.0, 440, 22050, 1));
    auto clip = AudioClip::Open("a", Engine::AudioInput::File(path), AudioClipLoadType::DecompressOnLoad);
    EXPECT_EQ(clip->loadState(), Engine::AudioDataLoadState::Unloaded);
    ASSERT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->loadState(), Engine::AudioDataLoadState::Loaded);
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->loadState(), Engine::AudioDataLoadState::Unloaded);
    std::vector<float> data(100);
    EXPECT_TRUE(clip->GetData(data, 0));  // loads again on demand
    // The file vanishing between header and decode is a failed load, not a crash.
    clip->UnloadAudioData();
    std::filesystem::remove(path);
    EXPECT_FALSE(clip->LoadAudioData());
    EXPECT_EQ(clip->loadState(), Engine::AudioDataLoadState::Failed);
    EXPECT_FALSE(clip->loadError().empty());
}

}  // namespace
