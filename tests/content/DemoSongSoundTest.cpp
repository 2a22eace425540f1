// How the demo songs sound: the synthesizer's recipes, the feature vector, and the rendered
// catalogue songs listened to as well as numbers allow (levels, clipping, silence, and that every
// two songs sound different).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "MidiBytes.hpp"
#include "content/demo/SongFeatures.hpp"
#include "content/demo/SongScore.hpp"
#include "content/demo/SongSynth.hpp"
#include "core/ContentPack.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/Resources.hpp"

namespace {

using Lumenrun::Demo::MeasureFeatures;
using Lumenrun::Demo::RenderedAudio;
using Lumenrun::Demo::SongFeatures;

Lumenrun::Demo::ScoreNote Note(double start, double length, uint8_t channel, uint8_t pitch, uint8_t program) {
    Lumenrun::Demo::ScoreNote n;
    n.start = start;
    n.length = length;
    n.channel = channel;
    n.pitch = pitch;
    n.velocity = 110;
    n.program = program;
    return n;
}

RenderedAudio RenderOne(uint8_t program, uint8_t pitch, uint8_t channel = 1) {
    Lumenrun::Demo::Score score;
    score.bpm = 120;
    score.notes.push_back(Note(0.05, 0.8, channel, pitch, program));
    score.seconds = 0.85;
    Lumenrun::Demo::RenderOptions options;
    options.sampleRate = 22050;
    options.tailSeconds = 0.4;
    return Lumenrun::Demo::RenderScore(score, options);
}

RenderedAudio Stereo(const std::vector<float>& mono, int rate) {
    RenderedAudio audio;
    audio.sampleRate = rate;
    for (float s : mono) {
        audio.samples.push_back(s);
        audio.samples.push_back(s);
    }
    return audio;
}

}  // namespace

// The same MIDI renders the same samples, with every recipe and drum sound in it.
TEST(DemoSynth, AMidiFileWithEveryRecipeRendersTheSameSamplesTwice) {
    using namespace MidiBytes;
    Bytes events;
    const uint8_t programs[] = {80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91,
                                92, 93, 33, 34, 35, 36, 38, 39, 4,  11};
    for (std::size_t i = 0; i < std::size(programs); ++i) {
        const auto channel = static_cast<uint8_t>(i % 8);
        Append(events, Ev(i == 0 ? 0 : 120, {static_cast<uint8_t>(0xC0 | channel), programs[i]}));
        Append(events, On(0, static_cast<uint8_t>(programs[i] < 40 ? 36 : 64), channel));
        Append(events, Off(200, static_cast<uint8_t>(programs[i] < 40 ? 36 : 64), channel));
    }
    for (uint8_t drum : {35, 36, 37, 38, 39, 42, 44, 45, 46, 49, 51, 70}) {
        Append(events, On(60, drum, 9));
        Append(events, Off(60, drum, 9));
    }
    Append(events, EndOfTrack());
    const Bytes midi = File({Join({Tempo(0, 500000), events})});
    const auto score = Lumenrun::Demo::Score::FromMidi(midi);
    ASSERT_EQ(score.notes.size(), std::size(programs) + 12);
    Lumenrun::Demo::RenderOptions options;
    options.sampleRate = 22050;
    const auto first = Lumenrun::Demo::RenderScore(score, options);
    const auto second = Lumenrun::Demo::RenderScore(Lumenrun::Demo::Score::FromMidi(midi), options);
    EXPECT_EQ(first.samples, second.samples);
    for (float s : first.samples) ASSERT_TRUE(std::isfinite(s));
    EXPECT_LE(Lumenrun::Demo::MeasureLevels(first, 0, 1e9).peak, options.ceiling);
}

// The bass programs are distinct recipes, not one bass: every two differ in brightness (centroid)
// or in how their tone moves (centroid spread); the sub has nothing above 250 Hz and the acid line,
// its filter snapped open, is the brightest.
TEST(DemoSynth, BassRecipesSoundDifferent) {
    const std::vector<uint8_t> programs = {33, 34, 35, 36, 38, 39};
    std::map<uint8_t, SongFeatures> features;
    for (uint8_t program : programs) {
        const auto audio = RenderOne(program, 36);
        EXPECT_GT(Lumenrun::Demo::MeasureLevels(audio, 0.05, 0.6).rms, 0.01f) << int(program);
        features[program] = MeasureFeatures(audio);
    }
    auto differ = [](double a, double b) { return std::fabs(a - b) >= 0.15 * std::max(a, b); };
    for (std::size_t i = 0; i < programs.size(); ++i) {
        for (std::size_t j = i + 1; j < programs.size(); ++j) {
            const SongFeatures& a = features[programs[i]];
            const SongFeatures& b = features[programs[j]];
            EXPECT_TRUE(differ(a.centroidMean, b.centroidMean) || differ(a.centroidSpread, b.centroidSpread))
                << int(programs[i]) << " and " << int(programs[j]);
        }
    }
    EXPECT_LT(features[33].midShare, 0.005);
    for (uint8_t program : programs) {
        if (program == 34) continue;
        EXPECT_GT(features[34].centroidMean, 1.5 * features[program].centroidMean) << int(program);
        if (program != 33) {
            EXPECT_GT(features[program].midShare, features[33].midShare) << int(program);
        }
    }
}

TEST(DemoFeatures, MeasureToneNoiseAndClicks) {
    constexpr int rate = 22050;
    // A 100 Hz sine: all low, the centroid at the tone, steady.
    std::vector<float> tone(rate * 4);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 100.0f * static_cast<float>(i) / rate);
    const SongFeatures sine = MeasureFeatures(Stereo(tone, rate));
    EXPECT_NEAR(sine.centroidMean, 100, 15);
    EXPECT_LT(sine.centroidSpread, 10);
    EXPECT_GT(sine.lowShare, 0.99);
    EXPECT_LT(sine.onsetDensity, 0.5);
    EXPECT_NEAR(sine.lowShare + sine.midShare + sine.highShare, 1.0, 1e-9);

    // Clicks of noise twice a second (120 BPM) over silence: two onsets a second, bright, the beat.
    std::vector<float> clicks(rate * 12, 0.0f);
    uint32_t state = 1;
    for (int beat = 0; beat < 24; ++beat) {
        for (int i = 0; i < 300; ++i) {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
            clicks[static_cast<std::size_t>(beat * rate / 2 + i)] = 0.8f * noise * (1.0f - i / 300.0f);
        }
    }
    const SongFeatures click = MeasureFeatures(Stereo(clicks, rate));
    EXPECT_NEAR(click.onsetDensity, 2.0, 0.25);
    EXPECT_NEAR(click.tempo, 120, 1.2);
    EXPECT_GT(click.highShare, 0.3);
    EXPECT_GT(click.centroidMean, 3000);
    EXPECT_EQ(MeasureFeatures(Stereo(clicks, rate)).onsetDensity, click.onsetDensity);
}

namespace {

struct RenderedSong {
    std::string id;
    RenderedAudio audio;
    SongFeatures features;
};

// The catalogue's rendered songs, decoded and measured once for the tests below.
const std::vector<RenderedSong>& CatalogueSongs() {
    static const std::vector<RenderedSong> songs = [] {
        const Engine::Resources assets = Engine::Resources::Default();
        const auto catalogue = Lumenrun::ContentPack::LoadFromCSV(assets.LoadText("Content").value_or(""));
        std::vector<RenderedSong> out;
        for (const auto& song : catalogue.TrackPack) {
            const auto file = Engine::ResolveAudioResource(assets, "mp3/" + song.MainThemAssetName);
            if (!file) continue;
            Engine::AudioDecoder decoder(Engine::AudioInput::File(file->string()));
            RenderedSong rendered{song.SongId, {}, {}};
            rendered.audio.sampleRate = decoder.SampleRate();
            rendered.audio.samples = decoder.DecodeAll();
            rendered.features = MeasureFeatures(rendered.audio);
            out.push_back(std::move(rendered));
        }
        return out;
    }();
    return songs;
}

// The features in which two songs differ clearly: tempo by 5 %, centroid mean, centroid spread and
// onset density by 15 % of the larger, an energy share by 0.05.
std::vector<std::string> ClearDifferences(const SongFeatures& a, const SongFeatures& b) {
    std::vector<std::string> out;
    auto relative = [](double x, double y) {
        return std::fabs(x - y) / std::max({std::fabs(x), std::fabs(y), 1e-9});
    };
    if (relative(a.tempo, b.tempo) >= 0.05) out.push_back("tempo");
    if (relative(a.centroidMean, b.centroidMean) >= 0.15) out.push_back("centroid");
    if (relative(a.centroidSpread, b.centroidSpread) >= 0.15) out.push_back("spread");
    if (relative(a.onsetDensity, b.onsetDensity) >= 0.15) out.push_back("onsets");
    if (std::fabs(a.lowShare - b.lowShare) >= 0.05) out.push_back("low");
    if (std::fabs(a.midShare - b.midShare) >= 0.05) out.push_back("mid");
    if (std::fabs(a.highShare - b.highShare) >= 0.05) out.push_back("high");
    return out;
}

}  // namespace

// The rendered catalogue, decoded and measured once (the one test keeps CI to one pass over the
// songs). Listened to by numbers: no clipping, every 5 s loud enough to hear, and no silence inside
// the music (the demo songs have no silent breaks: a break keeps its pad, kick or hats); only the
// tail after the last note fades out. And every two songs differ clearly in at least two features
// (docs/SONGS.md prints them).
TEST(DemoSongSound, SongsAreCleanNeverSilentAndEveryTwoDifferInTwoFeatures) {
    const auto& songs = CatalogueSongs();
    ASSERT_GE(songs.size(), 12u);
    for (const auto& song : songs) {
        SCOPED_TRACE(song.id);
        const RenderedAudio& audio = song.audio;
        const double seconds = static_cast<double>(audio.Frames()) / audio.sampleRate;
        const double music = seconds - Lumenrun::Demo::RenderOptions{}.tailSeconds;
        const auto whole = Lumenrun::Demo::MeasureLevels(audio, 0, seconds);
        EXPECT_LT(whole.peak, 0.99f);  // no clipping: the limiter's ceiling and the encoder's overshoot
        EXPECT_GT(whole.peak, 0.7f);
        float loudest = 0;
        for (double t = 0; t + 5 <= music; t += 5) {
            const auto window = Lumenrun::Demo::MeasureLevels(audio, t, t + 5);
            EXPECT_GT(window.rms, 0.01f) << "quiet at " << t << " s";  // -40 dBFS
            loudest = std::max(loudest, window.rms);
        }
        EXPECT_GT(loudest, 0.1f);  // -20 dBFS at the loudest
        double quiet = 0, longestQuiet = 0;
        for (double t = 0; t + 0.25 <= music; t += 0.25) {
            quiet = Lumenrun::Demo::MeasureLevels(audio, t, t + 0.25).rms < 0.003f ? quiet + 0.25
                                                                                   : 0;  // -50 dBFS
            longestQuiet = std::max(longestQuiet, quiet);
        }
        EXPECT_LT(longestQuiet, 0.5) << "silent stretch inside the music";
    }
    for (std::size_t i = 0; i < songs.size(); ++i) {
        for (std::size_t j = i + 1; j < songs.size(); ++j) {
            const auto differences = ClearDifferences(songs[i].features, songs[j].features);
            EXPECT_GE(differences.size(), 2u) << songs[i].id << " and " << songs[j].id;
        }
    }
}
