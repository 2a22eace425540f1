#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../support/TempFolder.hpp"
#include "AudioTestSignals.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioPlayer.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/VirtualAudioDevice.hpp"

namespace {

using Engine::AudioClip;

constexpr int kRate = 44100;

std::string MixerDefinition() {
    std::ifstream in(std::string(GLOWDASH_SOURCE_ASSETS) + "/AudioMixer.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rig {
    Engine::AudioSystem system{kRate};
    Engine::VirtualAudioDevice device{system};
    Engine::AudioPlayer player{system};
    Rig() { device.SetCapture(true); }
    // Steps `seconds` in frames of 1/60 s, as the headless frame loop does.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) device.Advance(1.0 / 60);
    }
};

// One 440 Hz beep of 10 ms at each whole second of a clip.
Engine::AudioClipPtr ClickTrack(double seconds, int rate = kRate) {
    std::vector<float> data(static_cast<size_t>(seconds * rate) * 2, 0.0f);
    for (int s = 0; s < static_cast<int>(seconds); ++s) {
        for (int i = 0; i < rate / 100; ++i) {
            const auto v = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 440.0 * i / rate));
            const auto frame = static_cast<size_t>(s) * static_cast<size_t>(rate) + static_cast<size_t>(i);
            data[frame * 2] = data[frame * 2 + 1] = v;
        }
    }
    return AudioClip::Create("clicks", 2, rate, std::move(data));
}

TEST(AudioPlayer, LoopingPlaybackFollowsTheFrameLoop) {
    Rig rig;
    rig.player.SetClip(AudioClip::Create("tone", 2, kRate, TestSupport::Tone(2.0, 440)));
    rig.player.SetLoop(true);
    rig.player.Play();
    rig.Run(1.5);
    EXPECT_NEAR(rig.player.time(), 1.5, 1e-3);
    rig.Run(1.0);  // wraps once
    EXPECT_NEAR(rig.player.time(), 0.5, 1e-3);
    EXPECT_TRUE(rig.player.isPlaying());

    rig.player.SetPitch(1.3f);
    rig.Run(1.0);
    EXPECT_NEAR(rig.player.time(), 1.8, 2e-3);

    rig.player.Pause();
    const float paused = rig.player.time();
    rig.Run(1.0);
    EXPECT_FLOAT_EQ(rig.player.time(), paused);
    rig.player.UnPause();
    rig.Run(0.1);
    EXPECT_NEAR(rig.player.time(), std::fmod(paused + 0.13, 2.0), 2e-3);
}

// A listener offset (say, 120 ms of wireless headphones) makes the reported time lag by as much,
// in song time at the playback rate.
TEST(AudioPlayer, ListenerOffsetDelaysTheReportedTime) {
    Rig rig;
    rig.system.SetListenerOffset(0.12);
    rig.player.SetClip(AudioClip::Create("tone", 2, kRate, TestSupport::Tone(4.0, 440)));
    rig.player.SetPitch(1.25f);
    rig.player.Play();
    rig.Run(0.05);
    EXPECT_FLOAT_EQ(rig.player.time(), 0.0f);  // nothing heard yet
    rig.Run(0.95);
    EXPECT_NEAR(rig.player.time(), (1.0 - 0.12) * 1.25, 2e-3);
}

TEST(AudioPlayer, OneShotEndsAndRestartsFromTheStart) {
    Rig rig;
    rig.player.SetClip(AudioClip::Create("bell", 1, 22050, TestSupport::Tone(0.5, 880, 22050, 1)));
    rig.player.Play();
    rig.Run(0.25);
    EXPECT_NEAR(rig.player.time(), 0.25, 1e-3);
    rig.player.Play();  // already playing: from the start again
    EXPECT_FLOAT_EQ(rig.player.time(), 0.0f);
    rig.Run(0.6);
    EXPECT_FALSE(rig.player.isPlaying());
    EXPECT_FLOAT_EQ(rig.player.time(), 0.0f);
    const auto out = rig.device.TakeCaptured();
    // Mono at 22.05 kHz comes out on both channels at the device rate; silence after the end.
    const size_t restart = static_cast<size_t>(0.25 * kRate);
    EXPECT_NEAR(TestSupport::ZeroCrossingFrequency(out, 2, kRate, restart + 1000, restart + 15000), 880.0,
                2.0);
    EXPECT_GT(TestSupport::Rms(std::span(out).subspan(1), 2, restart + 1000, restart + 2000), 0.3);
    EXPECT_EQ(TestSupport::Rms(out, 2, restart + static_cast<size_t>(0.5 * kRate) + 10, out.size() / 2), 0.0);
}

TEST(AudioPlayer, SetTimeIsReadBackAtOnceAndPlaysFromThere) {
    Rig rig;
    rig.player.SetClip(ClickTrack(6.0));
    rig.player.SetLoop(true);
    rig.player.SetTime(3.0f);
    EXPECT_FLOAT_EQ(rig.player.time(), 3.0f);
    rig.player.Play();
    rig.Run(0.5);
    rig.player.SetTime(1.0f);  // backwards while playing
    EXPECT_FLOAT_EQ(rig.player.time(), 1.0f);
    rig.device.TakeCaptured();
    rig.Run(1.0);
    const auto out = rig.device.TakeCaptured();
    // The click of second 1 starts the new output at once; the next one, 1 s later.
    EXPECT_LE(TestSupport::OnsetFrame(out, 2), 5);
    EXPECT_NEAR(TestSupport::OnsetFrame(std::span(out).subspan(kRate), 2), 0, 5);
    rig.player.Stop();
    EXPECT_FLOAT_EQ(rig.player.time(), 0.0f);
    EXPECT_FALSE(rig.player.isPlaying());
}

// Streaming decodes as it plays; its output is the same as the decoded clip's.
TEST(AudioPlayer, StreamedClipPlaysLikeDecodedClip) {
    TestSupport::TempFolder dir;
    const auto path = (dir / "song.ogg").string();
    Engine::WriteAudioFile(path, Engine::AudioFileFormat::Ogg, 2, 48000,
                           TestSupport::Tone(3.0, 330, 48000, 2, 0.2));
    std::vector<std::vector<float>> outputs;
    for (auto type : {Engine::AudioClipLoadType::DecompressOnLoad, Engine::AudioClipLoadType::Streaming}) {
        Rig rig;
        rig.player.SetClip(AudioClip::Open("song", Engine::AudioInput::File(path), type));
        rig.player.SetLoop(true);
        rig.player.SetPitch(1.25f);
        rig.player.Play();
        rig.Run(1.0);
        rig.player.SetTime(2.5f);  // a seek inside the stream, then a wrap
        rig.Run(1.0);
        outputs.push_back(rig.device.TakeCaptured());
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    float worst = 0;
    size_t firstBad = 0;
    for (size_t i = 0; i < outputs[0].size(); ++i) {
        const float d = std::abs(outputs[0][i] - outputs[1][i]);
        if (d > 1e-6f && firstBad == 0) firstBad = i / 2;
        worst = std::max(worst, d);
    }
    EXPECT_LT(worst, 1e-6f) << "first difference at output frame " << firstBad;
    EXPECT_GT(TestSupport::Rms(outputs[1], 2, kRate + 1000, kRate + 5000), 0.2);
}

TEST(AudioPlayer, VolumeScalesAndTwoPlayersMix) {
    Rig rig;
    Engine::AudioPlayer second(rig.system);
    rig.player.SetClip(AudioClip::Create("a", 1, kRate, std::vector<float>(kRate, 0.25f)));
    second.SetClip(AudioClip::Create("b", 1, kRate, std::vector<float>(kRate, 0.5f)));
    rig.player.SetVolume(0.5f);
    rig.player.Play();
    second.Play();
    rig.Run(0.1);
    const auto out = rig.device.TakeCaptured();
    EXPECT_NEAR(out[1000], 0.125f + 0.5f, 1e-6f);
}

// "Pitch Group": the low-pass muffles, and a rate of 1.1 with "PitchValue" 1/1.1 keeps the key.
TEST(AudioMixer, PitchGroupFiltersAndKeepsTheKey) {
    struct Case {
        float rate;
        float pitchValue;
        double expectedHz;
    };
    for (const auto& c :
         {Case{1.1f, 1.0f / 1.1f, 440.0}, Case{1.1f, 1.0f, 484.0}, Case{1.3f, 1.0f / 1.3f, 440.0}}) {
        Rig rig;
        auto mixer = Engine::AudioMixer::FromText(rig.system, "AudioMixer", MixerDefinition());
        const auto groups = mixer->FindMatchingGroups("Pitch Group");
        ASSERT_EQ(groups.size(), 1u);
        rig.player.SetOutputAudioMixerGroup(groups[0]);
        ASSERT_TRUE(mixer->SetFloat("PitchValue", c.pitchValue));
        rig.player.SetClip(AudioClip::Create("tone", 2, kRate, TestSupport::Tone(4.0, 440)));
        rig.player.SetLoop(true);
        rig.player.SetPitch(c.rate);
        rig.player.Play();
        rig.Run(1.0);
        const auto out = rig.device.TakeCaptured();
        EXPECT_NEAR(TestSupport::ZeroCrossingFrequency(out, 2, kRate, 10000, 40000), c.expectedHz,
                    c.expectedHz * 0.01)
            << c.rate << " " << c.pitchValue;
        // The shifter's fixed delay covers what SoundTouch holds back: no gap was ever sent.
        EXPECT_EQ(groups[0]->pitchShifter()->Underruns(), 0) << c.pitchValue;
    }

    Rig rig;
    auto mixer = Engine::AudioMixer::FromText(rig.system, "AudioMixer", MixerDefinition());
    rig.player.SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Pitch Group")[0]);
    float value = 0;
    ASSERT_TRUE(mixer->GetFloat("LowpassFreq", value));
    EXPECT_EQ(value, 22000.0f);
    EXPECT_FALSE(mixer->GetFloat("NoSuchParameter", value));
    EXPECT_FALSE(mixer->SetFloat("NoSuchParameter", 1.0f));
    rig.player.SetClip(AudioClip::Create("tone", 2, kRate, TestSupport::Tone(4.0, 5000)));
    rig.player.SetLoop(true);
    rig.player.Play();
    rig.Run(1.0);
    const double open = TestSupport::Rms(rig.device.TakeCaptured(), 2, 10000, 40000);
    ASSERT_TRUE(mixer->SetFloat("LowpassFreq", 400.0f));
    ASSERT_TRUE(mixer->GetFloat("LowpassFreq", value));
    EXPECT_EQ(value, 400.0f);
    rig.Run(1.0);
    const double closed = TestSupport::Rms(rig.device.TakeCaptured(), 2, 10000, 40000);
    EXPECT_GT(open, 0.3);
    EXPECT_LT(closed, open * 0.02);  // 5 kHz under a 400 Hz second-order low-pass: about -44 dB
}

// The time read while playing through the pitch group is the time of what is heard: the group's
// delay is taken off, so a click at second k is heard when time() reads k.
TEST(AudioMixer, TimeThroughThePitchGroupMatchesWhatIsHeard) {
    for (float rate : {1.0f, 1.1f, 1.3f}) {
        Rig rig;
        auto mixer = Engine::AudioMixer::FromText(rig.system, "AudioMixer", MixerDefinition());
        rig.player.SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Pitch Group")[0]);
        mixer->SetFloat("PitchValue", 1.0f / rate);
        rig.player.SetClip(ClickTrack(8.0));
        rig.player.SetLoop(true);
        rig.player.SetPitch(rate);
        rig.player.Play();
        // Step frame by frame; the output frame at which time() reaches 2.0, between the frame
        // before and the frame after.
        double framesAtTwo = -1;
        double lastFrames = 0, lastTime = 0;
        for (int i = 0; i < 240 * 3 && framesAtTwo < 0; ++i) {
            rig.device.Advance(1.0 / 240);
            double frames = 0;
            {
                auto lock = rig.system.Lock();
                frames = static_cast<double>(rig.system.FramesRendered());
            }
            const double t = rig.player.timePrecise();
            if (t >= 2.0 && lastTime < 2.0 && t > lastTime)
                framesAtTwo = lastFrames + (2.0 - lastTime) / (t - lastTime) * (frames - lastFrames);
            lastFrames = frames;
            lastTime = t;
        }
        rig.Run(0.2);
        const auto out = rig.device.TakeCaptured();
        ASSERT_GT(framesAtTwo, 0);
        const auto from = static_cast<int64_t>(framesAtTwo) - kRate / 10;
        const int64_t clickAtTwo =
            TestSupport::OnsetFrame(std::span(out).subspan(static_cast<size_t>(from) * 2), 2, 0.1f) + from;
        // Exact at rate 1; the stretcher places a transient within a few milliseconds of its mean
        // delay (5.4 ms early at 1.3 for this beep).
        EXPECT_NEAR((static_cast<double>(clickAtTwo) - framesAtTwo) / kRate, 0.0,
                    rate == 1.0f ? 0.0005 : 0.006)
            << "rate " << rate;
    }
}

TEST(AudioPlayer, SpectrumPeaksAtTheToneBin) {
    Rig rig;
    // Bin k of a 256-bin read covers k × 44100 / 512 Hz; put the tone on bin 20.
    const double hz = 20.0 * kRate / 512.0;
    rig.player.SetClip(AudioClip::Create("tone", 2, kRate, TestSupport::Tone(2.0, hz, kRate, 2, 0.0, 1.0f)));
    rig.player.SetLoop(true);
    std::vector<float> bins(256, 1.0f);
    rig.player.GetSpectrumData(bins, 0, Engine::FFTWindow::Rectangular);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);  // silent before playing
    rig.player.Play();
    rig.Run(0.5);
    rig.player.GetSpectrumData(bins, 0, Engine::FFTWindow::Rectangular);
    const auto peak = std::max_element(bins.begin(), bins.end());
    EXPECT_EQ(peak - bins.begin(), 20);
    EXPECT_NEAR(*peak, 0.5f, 0.01f);
    EXPECT_LT(bins[5], 0.01f);

    for (size_t bad : {size_t{0}, size_t{32}, size_t{100}, size_t{16384}}) {
        std::vector<float> wrong(bad);
        EXPECT_THROW(rig.player.GetSpectrumData(wrong, 0, Engine::FFTWindow::Rectangular),
                     std::invalid_argument)
            << bad;
    }
    std::vector<float> ok(64);
    EXPECT_THROW(rig.player.GetSpectrumData(ok, 1, Engine::FFTWindow::Rectangular), std::invalid_argument);
    std::vector<float> largest(8192);
    EXPECT_NO_THROW(rig.player.GetSpectrumData(largest, 0, Engine::FFTWindow::Rectangular));
}

TEST(AudioMixer, BadDefinitionsAreRejected) {
    Engine::AudioSystem system;
    for (const char* text :
         {"", "[]", "{\"groups\": 3}", "{\"groups\": [{}]}",
          "{\"groups\": [{\"name\": \"g\", \"effects\": [{\"type\": \"reverb\"}]}]}",
          "{\"groups\": [{\"name\": \"g\", \"effects\": [{\"type\": \"lowpass\", \"expose\": 5}]}]}"}) {
        EXPECT_THROW(Engine::AudioMixer::FromText(system, "m", text), std::runtime_error) << text;
    }
}

}  // namespace
