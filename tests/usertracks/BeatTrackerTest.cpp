// The beat tracker on synthetic music whose true grid is known: click tracks and drum patterns at
// several tempos and phases, with swing, a tempo ramp, silence before the first beat, mono and
// 48 kHz; and material without a steady beat.
#include "usertracks/BeatTracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/ContentPack.hpp"
#include "core/Signals.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/engine/SignalBus.hpp"
#include "support/Headless.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"
#include "usertracks/BPMDetector.hpp"
#include "usertracks/OwnTrackTempo.hpp"
#include "usertracks/UserTrackBeats.hpp"

namespace {

using Lumenrun::BeatGrid;
using Lumenrun::BeatTracker;

struct Music {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples;  // interleaved
    std::vector<double> beats;   // the true beat times, seconds

    double Seconds() const { return static_cast<double>(samples.size()) / channels / rate; }
    // Mixes a mono sound into every channel from the frame nearest to `at`. Samples are added, not
    // replaced, so a kick, a hat and the pad can overlap. What would run past the end is cut off.
    // `at` must not be negative, because the start is converted to an unsigned index.
    void Add(double at, const std::vector<float>& sound, float gain) {
        const auto start = static_cast<size_t>(std::lround(at * rate));
        for (size_t i = 0; i < sound.size(); ++i) {
            const size_t frame = start + i;
            if (frame * channels + channels > samples.size()) break;
            for (int c = 0; c < channels; ++c) samples[frame * channels + c] += sound[i] * gain;
        }
    }
};

Music Silence(double seconds, int rate = 44100, int channels = 2) {
    Music m;
    m.rate = rate;
    m.channels = channels;
    // The frame count is cut to a whole number before it is multiplied by the channels, so the
    // buffer always holds complete frames.
    m.samples.assign(static_cast<size_t>(seconds * rate) * channels, 0.0f);
    return m;
}

std::vector<float> Click(int rate) {
    std::vector<float> s(static_cast<size_t>(0.02 * rate));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The sine starts at zero and the envelope has fallen to exp(-6), about 0.25 %, after 20
        // ms, so neither end adds a second edge that could pass for another onset.
        s[i] = static_cast<float>(std::exp(-t * 300) * std::sin(2 * std::numbers::pi * 1500 * t));
    }
    return s;
}

std::vector<float> Kick(int rate) {
    std::vector<float> s(static_cast<size_t>(0.18 * rate));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch falls from 135 Hz towards 45 Hz. The phase is summed step by step because the
        // frequency changes; a sine of frequency times time would sweep wrongly.
        phase += 2 * std::numbers::pi * (45 + 90 * std::exp(-t * 30)) / rate;
        s[i] = static_cast<float>(std::exp(-t * 18) * std::sin(phase));
    }
    return s;
}

// Noise with an exponential fade; a decay of 0 keeps it at full level. The fixed seed makes a run
// repeatable, so a failing case can be run again with the same samples.
std::vector<float> Noise(int rate, double seconds, double decay, unsigned seed, bool bright) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    float last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float n = u(random);
        const float v = bright ? n - last : n;  // a first difference brightens the noise
        last = n;
        s[i] = static_cast<float>(std::exp(-static_cast<double>(i) / rate * decay)) * v;
    }
    return s;
}

// Beat times from `first` on, the tempo moving linearly from `bpm` to `endBpm` over the song.
std::vector<double> BeatTimes(double bpm, double endBpm, double first, double seconds) {
    std::vector<double> beats;
    // No beat starts in the last 0.3 s, which leaves room for the sounds placed on it.
    for (double t = first; t < seconds - 0.3;) {
        beats.push_back(t);
        // The tempo is read at the current beat and sets the distance to the next. For 110 to 122
        // over 40 s, a beat at 20 s has a tempo of 116 and the next follows 0.517 s later.
        const double now = bpm + (endBpm - bpm) * (t / seconds);
        t += 60.0 / now;
    }
    return beats;
}

Music ClickTrack(double bpm, double first, double seconds, int rate = 44100, int channels = 2,
                 double endBpm = 0) {
    Music m = Silence(seconds, rate, channels);
    // An end tempo of 0 stands for a constant tempo.
    m.beats = BeatTimes(bpm, endBpm > 0 ? endBpm : bpm, first, seconds);
    const auto click = Click(rate);
    // Every fourth click is louder, as the first beat of a bar, so the accents also repeat at a
    // quarter of the tempo that must be found.
    for (size_t i = 0; i < m.beats.size(); ++i) m.Add(m.beats[i], click, i % 4 == 0 ? 0.8f : 0.5f);
    return m;
}

// Kick on beats 1 and 3, snare on 2 and 4, hats on the eighths (late by a third of a beat when
// swung), a soft pad throughout.
Music DrumPattern(double bpm, double first, double seconds, bool swing, int rate = 44100, double endBpm = 0) {
    Music m = Silence(seconds, rate, 2);
    m.beats = BeatTimes(bpm, endBpm > 0 ? endBpm : bpm, first, seconds);
    const auto kick = Kick(rate);
    const auto snare = Noise(rate, 0.15, 25, 3, false);
    const auto hat = Noise(rate, 0.04, 90, 5, true);
    for (size_t i = 0; i < m.beats.size(); ++i) {
        // The distance to the next beat keeps the off-beat hat in place during a ramp; the last
        // beat has no successor and takes the starting tempo instead.
        const double beat = i + 1 < m.beats.size() ? m.beats[i + 1] - m.beats[i] : 60.0 / bpm;
        m.Add(m.beats[i], i % 2 == 0 ? kick : snare, i % 2 == 0 ? 0.7f : 0.4f);
        m.Add(m.beats[i], hat, 0.15f);
        // At 120 per minute the off-beat hat comes 0.25 s after the beat when straight and 0.333 s
        // after it when swung.
        m.Add(m.beats[i] + beat * (swing ? 2.0 / 3.0 : 0.5), hat, 0.12f);
    }
    const auto frames = m.samples.size() / 2;
    // The pad enters with the first beat. Starting it at 0 would fill the lead-in that the silence
    // test needs to be empty.
    for (size_t f = static_cast<size_t>(first * rate); f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const auto pad = static_cast<float>(0.05 * std::sin(2 * std::numbers::pi * 220 * t) +
                                            0.04 * std::sin(2 * std::numbers::pi * 277.2 * t));
        m.samples[f * 2] += pad;
        m.samples[f * 2 + 1] += pad;
    }
    return m;
}

// n beats enclose n - 1 intervals: five beats over 2 s give 60 × 4 / 2 = 120. At least two beats
// are needed, or the span is zero.
double MeanBpm(const std::vector<double>& beats) {
    return 60.0 * static_cast<double>(beats.size() - 1) / (beats.back() - beats.front());
}

// Every tracked beat lies within 30 ms of a true beat, and every true beat after the first tracked
// one has a tracked beat within 30 ms.
void ExpectGrid(const BeatGrid& grid, const Music& m) {
    // Guards the calls to back() below. An ASSERT leaves only this helper, not the calling test,
    // and needs the helper to return void.
    ASSERT_GE(grid.beats.size(), 4u);
    const double bpm = MeanBpm(m.beats);
    // One percent is 1.2 at a tempo of 120, so half or double the tempo cannot pass. For a ramp
    // the single tempo is held against the mean of the true beats.
    EXPECT_NEAR(grid.tempo, bpm, 0.01 * bpm);
    EXPECT_NEAR(grid.firstBeat, m.beats.front(), 0.020);
    auto nearest = [](const std::vector<double>& set, double t) {
        double best = 1e9;
        for (double s : set) best = std::min(best, std::abs(s - t));
        return best;
    };
    // Both directions are needed: the first loop finds extra or misplaced beats, the second finds
    // missing ones. A grid at half tempo would pass the first loop alone, since each of its beats
    // lies on a true one.
    double worst = 0;
    for (double b : grid.beats) worst = std::max(worst, nearest(m.beats, b));
    for (double b : m.beats)
        if (b <= grid.beats.back()) worst = std::max(worst, nearest(grid.beats, b));
    EXPECT_LE(worst, 0.030);
    EXPECT_GE(grid.confidence, BeatTracker::kSteadyConfidence);
    EXPECT_TRUE(grid.IsSteady());
}

BeatGrid Track(const Music& m) {
    return BeatTracker::Analyse(m.samples, m.channels, m.rate);
}

TEST(BeatTracker, ClickTracksFromSlowToFastKeepTheirOwnTempoAndPhase) {
    struct Case {
        double bpm, first;
    };
    // The tempos span more than an octave, so folding them into one fixed octave would fail at an
    // end: 70 must not become 140, nor 200 become 100. The different first beats check the phase
    // apart from the tempo.
    for (const Case c : {Case{70, 0.0}, Case{92.5, 0.31}, Case{128, 1.0}, Case{150, 0.12}, Case{200, 0.5}}) {
        SCOPED_TRACE(c.bpm);
        const Music m = ClickTrack(c.bpm, c.first, 30);
        ExpectGrid(Track(m), m);
    }
}

TEST(BeatTracker, DrumPatternsStraightAndSwungAreTrackedOnTheQuarters) {
    struct Case {
        double bpm, first;
        bool swing;
    };
    // The pattern also suggests other tempos: at 84 per minute the kicks alone come 42 times a
    // minute and the hats 168 times. The quarters are the right answer in each case.
    for (const Case c :
         {Case{84, 0.2, false}, Case{120, 0.0, true}, Case{140, 0.45, false}, Case{174, 0.1, true}}) {
        SCOPED_TRACE(testing::Message() << c.bpm << (c.swing ? " swung" : ""));
        const Music m = DrumPattern(c.bpm, c.first, 30, c.swing);
        ExpectGrid(Track(m), m);
    }
}

TEST(BeatTracker, FollowsATempoRampAndSkipsTheSilenceBeforeTheFirstBeat) {
    {
        SCOPED_TRACE("ramp 110 to 122");
        // The mean tempo is about 116, but a rigid grid at 116 would be roughly a whole beat off
        // by the middle of the song. Passing the 30 ms check therefore needs beats that follow the
        // ramp.
        const Music m = DrumPattern(110, 0.3, 40, false, 44100, 122);
        ExpectGrid(Track(m), m);
    }
    {
        SCOPED_TRACE("4.2 s of silence first");
        // firstBeat must be found at 4.2 s; a grid extended backwards into the silence would fail.
        const Music m = DrumPattern(132, 4.2, 30, false);
        ExpectGrid(Track(m), m);
    }
}

TEST(BeatTracker, MonoAnd48kHzGiveTheSameGrid) {
    // Each grid is checked against the true beats of its own song; the two are not compared with
    // each other.
    const Music mono = ClickTrack(118, 0.25, 30, 44100, 1);
    ExpectGrid(Track(mono), mono);
    const Music high = DrumPattern(96, 0.6, 30, false, 48000);
    ExpectGrid(Track(high), high);
}

TEST(BeatTracker, MaterialWithoutASteadyBeatIsNotSteady) {
    Music noise = Silence(20);
    // No decay, so the hiss has no onsets beyond its random fluctuation.
    const auto hiss = Noise(44100, 20, 0, 11, false);
    noise.Add(0, hiss, 0.3f);

    // Speech-like: bursts of 60 ... 350 ms with random gaps.
    Music speech = Silence(20);
    std::mt19937 random(4);
    std::uniform_real_distribution<double> length(0.06, 0.35), gap(0.03, 0.5);
    // The last burst starts before 19 s and lasts at most 0.35 s, so it ends inside the 20 s
    // buffer.
    for (double t = 0.2; t < 19;) {
        const double l = length(random);
        // The seed comes from the start time. Bursts start at least 0.09 s apart, so each gets a
        // different seed and the same noise is not repeated.
        speech.Add(t, Noise(44100, l, 8, static_cast<unsigned>(t * 100), false), 0.4f);
        t += l + gap(random);
    }
    const Music silence = Silence(20);
    // The clicks are perfectly regular, but there are only five of them, at 0 to 2.0 s: too little
    // material must not count as steady.
    const Music tooShort = ClickTrack(120, 0, 2.5);

    // Pointers avoid copying the sample buffers into the list.
    for (const Music* m : std::vector<const Music*>{&noise, &speech, &silence, &tooShort}) {
        const BeatGrid grid = Track(*m);
        EXPECT_FALSE(grid.IsSteady()) << grid.confidence << " " << grid.tempo;
        EXPECT_LT(grid.confidence, BeatTracker::kSteadyConfidence);
    }
}

TEST(BeatTracker, FeedingInBlocksGivesTheSameGridAsOneBuffer) {
    const Music m = DrumPattern(126, 0.4, 20, true);
    BeatTracker tracker(2, m.rate);
    // An even number, so a block never splits a stereo frame: 2,000 samples are 1,000 frames.
    constexpr size_t block = 2000;  // samples of both channels
    for (size_t at = 0; at < m.samples.size(); at += block) {
        // The 1,764,000 samples divide evenly into 882 blocks; the minimum keeps the last block
        // inside the buffer if the length or the block size changes.
        const size_t n = std::min(block, m.samples.size() - at);
        tracker.Feed(std::span<const float>(m.samples.data() + at, n));
    }
    const BeatGrid blocks = tracker.Finish();
    const BeatGrid whole = Track(m);
    // Compared exactly, without a tolerance: where the blocks are cut must not change the result
    // at all.
    EXPECT_EQ(blocks.beats, whole.beats);
    EXPECT_EQ(blocks.tempo, whole.tempo);
}

// Our own demo songs, rendered from MIDI files whose tempo the catalogue records: whole songs
// decoded block by block, as an import does. Every song opens on its first beat. A steady song is
// tracked at its catalogue tempo; the waltz (three beats to the bar) too, at its beat, not its
// bar. gear_shift plays 24 bars at its catalogue tempo of 120 and then 52 bars at 150: one grid
// cannot follow both, so it must find one of the two and is not required to be steady.
TEST(BeatTracker, DemoSongsAreTrackedAtTheirCatalogueTempoFromTheirFirstBeat) {
    struct Expected {
        std::vector<double> tempos;
        bool steady;
    };
    // Songs not listed here are expected to be steady at their catalogue tempo.
    const std::map<std::string, Expected> exceptions = {{"gear_shift", {{120, 150}, false}}};
    const Engine::Resources assets = Engine::Resources::Default();
    const auto catalogue = Lumenrun::ContentPack::LoadFromCSV(assets.LoadText("Content").value_or(""));
    // A catalogue that cannot be loaded becomes an empty text. Without this check the loop would
    // then run for no song and the test would pass.
    ASSERT_FALSE(catalogue.TrackPack.empty());
    for (const auto& song : catalogue.TrackPack) {
        SCOPED_TRACE(song.SongId);
        const auto audio = Engine::ResolveAudioResource(assets, "mp3/" + song.MainThemAssetName);
        ASSERT_TRUE(audio.has_value());
        Engine::AudioDecoder decoder(Engine::AudioInput::File(audio->string()));
        const BeatGrid grid = BeatTracker::Analyse(decoder);
        const auto exception = exceptions.find(song.SongId);
        const Expected expected = exception != exceptions.end()
                                      ? exception->second
                                      : Expected{{static_cast<double>(song.BPM)}, true};
        const bool atATempo = std::any_of(expected.tempos.begin(), expected.tempos.end(), [&](double tempo) {
            // For 120 this accepts 118.8 to 121.2 and for 150 it accepts 148.5 to 151.5, so a
            // compromise such as 135 fails.
            return std::fabs(grid.tempo - tempo) <= 0.01 * tempo;
        });
        EXPECT_TRUE(atATempo) << grid.tempo;
        EXPECT_NEAR(grid.firstBeat, 0.0, 0.020);
        // A song marked as not steady may still be reported as steady; nothing is asserted for it.
        if (expected.steady) {
            EXPECT_TRUE(grid.IsSteady()) << grid.confidence;
        }
    }
}

TEST(BeatTracker, AnAnalysisCanBeCancelledBetweenBlocks) {
    const Music m = ClickTrack(120, 0, 10);
    TestSupport::TempFolder folder;
    const auto path = (folder / "clicks.wav").string();
    Engine::WriteAudioFile(path, Engine::AudioFileFormat::Wav, m.channels, m.rate, m.samples);
    Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
    // Set before the call, so the analysis has to notice the flag by itself and give up with the
    // exception.
    const std::atomic<bool> cancelled{true};
    EXPECT_THROW(BeatTracker::Analyse(decoder, &cancelled), Lumenrun::AnalysisCancelled);

    // On its worker thread: cancelled at once, it ends without a grid.
    Lumenrun::BeatAnalysis analysis(path);
    analysis.Cancel();
    while (!analysis.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker's cancellation arrives as an error text instead of an exception in this thread.
    // Error and grid are read only after Done() is true.
    EXPECT_EQ(analysis.Error(), "beat analysis cancelled");
    EXPECT_TRUE(analysis.Grid().beats.empty());
}

// Importing an own track: the detection routine over a file, by the "tempoMethod" preference.
class OwnTrackImport : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Music& m) {
        const auto path = (folder / name).string();
        Engine::WriteAudioFile(path, Engine::AudioFileFormat::Wav, m.channels, m.rate, m.samples);
        return path;
    }
    // Runs the routine until it has sent its tempo.
    std::vector<int32_t> Import(const std::string& path) {
        std::vector<int32_t> received;
        // Subscribed before the routine starts, so even a tempo sent at once is received.
        engine->Signals().Subscribe<Lumenrun::SignalOnBpmDetected>(
            this, [&received](const Lumenrun::SignalOnBpmDetected& s) { received.push_back(s.BPM); });
        engine->Routines().Start(Lumenrun::DetectOwnTrackTempo(*engine, path));
        // The sleeps alone allow a minute. If no tempo arrives by then, the list stays empty and
        // the caller's comparison fails instead of hanging.
        for (int i = 0; i < 60000 && received.empty(); ++i) {
            engine.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The handler holds a reference to the local list, so it must be removed before this
        // method returns. It also lets a test import several files in turn.
        engine->Signals().Unsubscribe<Lumenrun::SignalOnBpmDetected>(this);
        return received;
    }
    // What the classic detector reports for the file.
    static int32_t Classic(const std::string& path) {
        auto clip = Engine::AudioClip::Open(path, Engine::AudioInput::File(path),
                                            Engine::AudioClipLoadType::Streaming);
        Engine::SignalBus signals;
        // With false the detector sends no signal, so the raw tempo is folded here to give the
        // value an import would send.
        return Lumenrun::BPMDetector::FoldTempo(Lumenrun::BPMDetector::DetectBPM(*clip, false, signals));
    }

    TestSupport::TempFolder folder;
    // Declared after the folder and therefore destroyed first: the engine is gone before the song
    // files are removed.
    TestSupport::HeadlessEngine engine;
};

TEST_F(OwnTrackImport, ASteadyBeatIsStoredBesideTheSaveAndItsTempoSent) {
    const auto path = Write("my song.wav", DrumPattern(128, 0.4, 20, false));
    // No preference is set here, so this also checks that the beat tracker is the default method.
    EXPECT_EQ(Import(path), std::vector<int32_t>{128});
    const auto grid = Lumenrun::UserTrackBeats::Find(engine.DataFolder(), path);
    ASSERT_TRUE(grid.has_value());
    EXPECT_NEAR(grid->tempo, 128, 1.28);
    EXPECT_NEAR(grid->firstBeat, 0.4, 0.02);
    // A grid belongs to its exact path; a similar name finds nothing.
    EXPECT_FALSE(Lumenrun::UserTrackBeats::Find(engine.DataFolder(), path + ".other"));
}

TEST_F(OwnTrackImport, TheClassicDetectorDecidesWhenChosenOrWithoutASteadyBeat) {
    const auto drums = Write("drums.wav", DrumPattern(128, 0.4, 20, false));
    engine->Prefs().SetString(Lumenrun::TempoMethodPreference, Lumenrun::TempoMethodClassic);
    EXPECT_EQ(Import(drums), std::vector<int32_t>{Classic(drums)});
    // The same drums give a steady grid in the test above, so nothing stored here shows that the
    // preference was followed.
    EXPECT_FALSE(Lumenrun::UserTrackBeats::Find(engine.DataFolder(), drums));

    engine->Prefs().SetString(Lumenrun::TempoMethodPreference, Lumenrun::TempoMethodBeats);
    Music noise = Silence(20);
    noise.Add(0, Noise(44100, 20, 0, 11, false), 0.3f);
    const auto hiss = Write("hiss.wav", noise);
    // The beat method finds no steady beat in hiss, so the classic tempo is sent and no grid is
    // kept.
    EXPECT_EQ(Import(hiss), std::vector<int32_t>{Classic(hiss)});
    EXPECT_FALSE(Lumenrun::UserTrackBeats::Find(engine.DataFolder(), hiss));

    std::ofstream(folder / "text.mp3") << "not audio";
    // A file that cannot be decoded still sends a tempo, 0, so whoever waits for the signal is not
    // left waiting.
    EXPECT_EQ(Import((folder / "text.mp3").string()), std::vector<int32_t>{0});
}

TEST(UserTrackBeats, StoresPerFileAndIgnoresWhatCannotBeRead) {
    TestSupport::TempFolder folder;
    using Lumenrun::UserTrackBeats::Find;
    using Lumenrun::UserTrackBeats::Store;
    EXPECT_FALSE(Find(folder.Path(), "/music/a.mp3"));
    Store(folder.Path(), "/music/a.mp3", {121.5, 0.25, 0.8});
    Store(folder.Path(), "/music/b.mp3", {90, 0, 0.6});
    // The second store for a path replaces its first grid and leaves the entry of the other file
    // alone.
    Store(folder.Path(), "/music/a.mp3", {122.5, 0.5, 0.9});
    ASSERT_TRUE(Find(folder.Path(), "/music/a.mp3"));
    EXPECT_EQ(Find(folder.Path(), "/music/a.mp3")->tempo, 122.5);
    EXPECT_EQ(Find(folder.Path(), "/music/b.mp3")->firstBeat, 0.0);

    const auto file = folder / Lumenrun::UserTrackBeats::FileName;
    // The stream is a temporary that closes at the end of the statement, so Find reads the
    // complete file. One entry has a text as its tempo, the other a negative tempo and no first
    // beat; both count as absent.
    std::ofstream(file)
        << R"({"/music/a.mp3": {"tempo": "fast", "firstBeat": 0}, "/music/c.mp3": {"tempo": -3}})";
    EXPECT_FALSE(Find(folder.Path(), "/music/a.mp3"));
    EXPECT_FALSE(Find(folder.Path(), "/music/c.mp3"));
    std::ofstream(file) << "{ not json";
    EXPECT_FALSE(Find(folder.Path(), "/music/a.mp3"));
    Store(folder.Path(), "/music/a.mp3", {100, 1, 1});  // replaces the unreadable file
    EXPECT_EQ(Find(folder.Path(), "/music/a.mp3")->tempo, 100);
}

TEST(BeatTracker, TheToolPrintsTheGridBesideTheClassicTempo) {
    TestSupport::TempFolder folder;
    const Music m = ClickTrack(150, 0.2, 12);
    const auto path = (folder / "clicks.wav").string();
    Engine::WriteAudioFile(path, Engine::AudioFileFormat::Wav, m.channels, m.rate, m.samples);
    const auto result = TestSupport::RunTool({"bpm", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = nlohmann::json::parse(result.out);
    for (const char* key : {"raw", "bpm", "tempo", "firstBeat", "confidence", "beats"})
        EXPECT_TRUE(out.contains(key)) << key;
    EXPECT_NEAR(out.at("tempo").get<double>(), 150, 1.5);
    EXPECT_NEAR(out.at("firstBeat").get<double>(), 0.2, 0.02);
    // The song has 29 beats, 0.4 s apart from 0.2 s on, but the JSON lists only 16 of them.
    EXPECT_EQ(out.at("beats").size(), 16u);

    const auto all = TestSupport::RunTool({"bpm", "--beats", path});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto lines = std::count(all.out.begin(), all.out.end(), '\n');
    // With the option every beat is printed on its own line, so the count is close to 29; one beat
    // more or less at the ends is accepted.
    EXPECT_NEAR(static_cast<double>(lines), static_cast<double>(m.beats.size()), 1.0);
}

}  // namespace
