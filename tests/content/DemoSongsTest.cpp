// The built-in catalogue: every song's note map, audio and MIDI source, and the synthesizer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "MidiBytes.hpp"
#include "content/BinaryContentFile.hpp"
#include "content/demo/SongChart.hpp"
#include "content/demo/SongScore.hpp"
#include "content/demo/SongSynth.hpp"
#include "core/CatalogueAssets.hpp"
#include "core/ContentPack.hpp"
#include "core/SettingsAssets.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Resources.hpp"
#include "support/Headless.hpp"

namespace {

namespace fs = std::filesystem;
using Lumenrun::ContentPack;
using Lumenrun::Price;
using Lumenrun::TrackData;

// Built on the first call and shared by all the tests here; the reference stays valid until the
// program ends.
const Engine::Resources& Assets() {
    static const Engine::Resources resources = Engine::Resources::Default();
    return resources;
}

// Parses the text again on each call and returns a pack of the caller's own. A missing resource is
// recorded as a failure, and parsing goes on with empty text instead of stopping the test.
ContentPack Catalogue() {
    const auto text = Assets().LoadText("Content");
    EXPECT_TRUE(text.has_value());
    return ContentPack::LoadFromCSV(text.value_or(""));
}

// The MIDI source is found by song id alone, so renaming an id means renaming its file in the
// sources folder, whose path is fixed at compile time.
std::vector<uint8_t> MidiOf(const TrackData& song) {
    return Engine::FileSystem::ReadBytes(fs::path(GLOWDASH_CONTENT_SOURCES) / (song.SongId + ".mid"));
}

std::shared_ptr<Lumenrun::GameSettings> Settings() {
    return Lumenrun::SettingsAssets::LoadGameSettings(
        [](const std::string& path) { return Assets().LoadText(path); });
}

}  // namespace

TEST(DemoCatalogue, PricesCoverEveryUnlockRuleWithTheTutorialFirst) {
    const ContentPack catalogue = Catalogue();
    ASSERT_GE(catalogue.TrackPack.size(), 12u);
    EXPECT_TRUE(catalogue.TrackPack.front().IsTutorial);
    EXPECT_EQ(catalogue.TrackPack.front().Price, Price(Price::Type::SCORE, 0));
    std::set<std::string> rules, ids;
    int mostPlayed = 0, tutorials = 0;
    for (const TrackData& song : catalogue.TrackPack) {
        ASSERT_TRUE(song.Price.has_value());
        const Price& p = *song.Price;
        // One price type yields two labels: a score price of 0 counts as free, a higher one as
        // progression.
        if (p.PriceType == Price::Type::SCORE) rules.insert(p.Value == 0 ? "free" : "progression");
        if (p.PriceType == Price::Type::ORBS && p.Value > 0) rules.insert("orbs");
        if (p.PriceType == Price::Type::ADS && p.Value > 0) rules.insert("video");
        mostPlayed += song.MostPlayed ? 1 : 0;
        tutorials += song.IsTutorial ? 1 : 0;
        EXPECT_TRUE(ids.insert(song.SongId).second) << "duplicate " << song.SongId;
        // Equal ends would leave the song a hue range without width.
        EXPECT_NE(song.StartH, song.EndH) << song.SongId;
        EXPECT_TRUE(song.DirectUrl.empty()) << song.SongId;
    }
    EXPECT_EQ(rules, (std::set<std::string>{"free", "progression", "orbs", "video"}));
    EXPECT_GE(mostPlayed, 1);
    // Together with the check of the first row, this means that no later song is a tutorial.
    EXPECT_EQ(tutorials, 1);
}

// Every song has its own look and its own place on the difficulty curve: a hue range no other
// song has, a background theme and a complexity plan of its own position (not the fallbacks).
TEST(DemoCatalogue, EverySongHasItsHueRangeThemeAndComplexityPlan) {
    const ContentPack catalogue = Catalogue();
    const auto backgrounds = Lumenrun::SettingsAssets::LoadBackgroundSettings(
        [](const std::string& path) { return Assets().LoadText(path); });
    ASSERT_TRUE(backgrounds);
    const auto settings = Settings();
    std::set<std::pair<int32_t, int32_t>> hues;
    for (std::size_t i = 0; i < catalogue.TrackPack.size(); ++i) {
        const TrackData& song = catalogue.TrackPack[i];
        SCOPED_TRACE(song.SongId);
        // The pair has to be unique, not each end: two songs may share a start hue if their end
        // hues differ.
        EXPECT_TRUE(hues.insert({song.StartH, song.EndH}).second);
        // Backgrounds are looked up by the position counted from zero, unlike the plans below,
        // which are shifted by one.
        EXPECT_TRUE(backgrounds->HasBackground(static_cast<int32_t>(i)));
        // the plan is looked up by the song's number (catalogue position + 1)
        ASSERT_LT(i + 1, settings->LevelDifficultByIndex.size());
        // With 12 songs the last index read is 12, so the table needs at least 13 entries. The
        // assertion above comes first because indexing past the end would be undefined.
        EXPECT_FALSE(settings->LevelDifficultByIndex[i + 1].empty());
    }
}

TEST(DemoCatalogue, EveryRowResolvesToItsNoteMapAndAudio) {
    for (const TrackData& song : Catalogue().TrackPack) {
        SCOPED_TRACE(song.SongId);
        EXPECT_TRUE(Assets().Exists(GameTools::MapReader::kMapsFolder + song.MapCSVAssetName));
        const auto audio = Engine::ResolveAudioResource(Assets(), "mp3/" + song.MainThemAssetName);
        ASSERT_TRUE(audio.has_value());
        Engine::AudioDecoder decoder(Engine::AudioInput::File(audio->string()));
        // Frames divided by frames per second gives the duration: at 44100 Hz, 2646000 frames are
        // exactly 60 s, the shortest length accepted.
        const double seconds = static_cast<double>(decoder.Frames()) / decoder.SampleRate();
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 150.0);
        EXPECT_EQ(decoder.Channels(), 2);
    }
}

TEST(DemoCatalogue, EveryNoteMapYieldsALevelWithTilesOrbsAndHoops) {
    TestSupport::HeadlessEngine engine;  // the level generator draws from its context's generator
    const auto settings = Settings();
    const ContentPack catalogue = Catalogue();
    for (std::size_t index = 0; index < catalogue.TrackPack.size(); ++index) {
        const TrackData& song = catalogue.TrackPack[index];
        SCOPED_TRACE(song.SongId);
        const auto notes = GameTools::MapReader::ReadMap(Assets(), song.MapCSVAssetName);
        GameTools::LevelGenerator generator(settings);
        // Step per beat times beats per second: at 120 BPM the speed is twice PlatformStep.
        const float speed = settings->PlatformStep * static_cast<float>(song.BPM) / 60.0f;
        generator.ReadLevelBlocks(notes, speed);
        // Runs on the blocks that ReadLevelBlocks has just made from the notes, so the two calls
        // must keep this order. The index is the catalogue position counted from zero.
        ASSERT_NO_THROW(generator.GenerateDifficult({}, false, static_cast<int32_t>(index)));
        std::map<Lumenrun::BlockType, int> kinds;
        for (const auto& block : generator.levelBlocks()) ++kinds[block->Type];
        // One block for each note: generation may choose the types but must neither drop nor add
        // blocks.
        EXPECT_EQ(generator.levelBlocks().size(), notes.size());
        EXPECT_GT(kinds[Lumenrun::BlockType::ORB], 0);
        EXPECT_GT(kinds[Lumenrun::BlockType::HOOP], 0);
        EXPECT_GT(kinds[Lumenrun::BlockType::PLATFORM] + kinds[Lumenrun::BlockType::MOVE] +
                      kinds[Lumenrun::BlockType::FAKE],
                  100);
    }
}

// The chart follows the music's grid: sixteenths of the catalogue tempo, except where a song's
// music has another grid (composed so in content-src/compose.py).
TEST(DemoCatalogue, NotesLieOnTheSongsGrid) {
    // Part of a song with a grid of its own: it starts fromSeconds after the first note and has
    // perBeat grid lines in each beat.
    struct Stretch {
        double fromSeconds, bpm;
        int perBeat;
    };
    // Songs not listed get a single stretch at their catalogue tempo with four lines a beat. For
    // the tempo change, 24 bars of four beats at 0.5 s a beat make the 48 s at which the second
    // stretch starts.
    const std::map<std::string, std::vector<Stretch>> grids = {
        // swung eighths: the off-beat eighth is the third triplet of the beat
        {"velvet_swing", {{0, 116, 12}}},
        // 24 bars at 120 BPM, then 150 BPM to the end
        {"gear_shift", {{0, 120, 4}, {48, 150, 4}}},
    };
    for (const TrackData& song : Catalogue().TrackPack) {
        SCOPED_TRACE(song.SongId);
        const auto notes = GameTools::MapReader::ReadMap(Assets(), song.MapCSVAssetName);
        ASSERT_FALSE(notes.empty());
        const auto own = grids.find(song.SongId);
        const std::vector<Stretch> grid =
            own != grids.end() ? own->second : std::vector<Stretch>{{0, static_cast<double>(song.BPM), 4}};
        // Times are taken from the first note, so a lead-in before it does not shift the grid.
        const double first = notes.front()->timeAppear;
        for (const auto& note : notes) {
            const double t = note->timeAppear - first;
            // The last stretch already reached wins, so the stretches must be listed in ascending
            // order. The millisecond of slack puts a note at 47.9995 s into the stretch that
            // starts at 48.
            const Stretch* at = &grid.front();
            for (const Stretch& stretch : grid)
                if (t >= stretch.fromSeconds - 1e-3) at = &stretch;
            // At 120 BPM with four lines a beat the step is 0.125 s, at 150 BPM it is 0.1 s.
            const double step = 60.0 / at->bpm / at->perBeat;
            const double steps = (t - at->fromSeconds) / step;
            // The distance to the nearest line is turned back into seconds, so the tolerance is 1
            // ms at any tempo. A note at 0.1255 s on a 0.125 s step lies at 1.004 steps, which is
            // 0.5 ms off and passes.
            EXPECT_NEAR((steps - std::round(steps)) * step, 0.0, 0.001) << "note at " << note->timeAppear;
        }
    }
}

TEST(DemoCatalogue, NoteMapsAndTemposMatchTheirMidiSources) {
    for (const TrackData& song : Catalogue().TrackPack) {
        SCOPED_TRACE(song.SongId);
        const auto midi = MidiOf(song);
        const auto map = Assets().LoadText(GameTools::MapReader::kMapsFolder + song.MapCSVAssetName);
        ASSERT_TRUE(map.has_value());
        // A stale map (the MIDI recomposed, the map not written again) shows here.
        EXPECT_EQ(*map, Lumenrun::Demo::NoteMapText(Lumenrun::Demo::ChartNotes(midi)));
        // MIDI stores the tempo as whole microseconds per beat, so it rarely comes back exact: 116
        // BPM is stored as 517241 and reads as about 116.0001.
        EXPECT_NEAR(Lumenrun::Demo::Score::FromMidi(midi).bpm, song.BPM, 0.01);
    }
}

// The first hoop run opens the first drop: the music there is louder than the intro before it.
TEST(DemoCatalogue, TheMusicLiftsWhereTheFirstHoopRunIs) {
    for (const TrackData& song : Catalogue().TrackPack) {
        SCOPED_TRACE(song.SongId);
        const auto notes = GameTools::MapReader::ReadMap(Assets(), song.MapCSVAssetName);
        // Stays negative when the map has no hoop, and the assertion after the loop then ends the
        // test before any audio is decoded.
        double firstHoop = -1;
        for (const auto& note : notes) {
            if (note->stringIndex == 2) {
                firstHoop = note->timeAppear;
                break;
            }
        }
        ASSERT_GT(firstHoop, 0);
        const auto file = Engine::ResolveAudioResource(Assets(), "mp3/" + song.MainThemAssetName);
        ASSERT_TRUE(file.has_value());
        Engine::AudioDecoder decoder(Engine::AudioInput::File(file->string()));
        Lumenrun::Demo::RenderedAudio audio;
        audio.sampleRate = decoder.SampleRate();
        audio.samples = decoder.DecodeAll();
        // Four beats of 60 / BPM seconds: at 120 BPM a bar lasts 2 s, so the intro window covers 8
        // s and the drop window 16 s.
        const double bar = 240.0 / song.BPM;
        const auto intro = Lumenrun::Demo::MeasureLevels(audio, 0, 4 * bar);
        const auto drop = Lumenrun::Demo::MeasureLevels(audio, firstHoop, firstHoop + 8 * bar);
        // The end lies far beyond any song, so the peak is taken over the whole recording.
        const auto whole = Lumenrun::Demo::MeasureLevels(audio, 0, 1e9);
        // A factor of 1.25 in RMS is a lift of about 1.9 dB.
        EXPECT_GT(drop.rms, intro.rms * 1.25f);
        EXPECT_LT(whole.peak, 0.99f);  // the limiter's ceiling, with room for the encoder
        EXPECT_GT(drop.rms, 0.1f);     // about -20 dBFS: not a whisper
    }
}

TEST(DemoCatalogue, SkinPackOffersFreeOrbAndVideoSkins) {
    const auto skins = Lumenrun::SettingsAssets::LoadSkinPack(
        [](const std::string& path) { return Assets().LoadText(path); });
    ASSERT_GE(skins->skins.size(), 6u);
    std::set<std::string> names, prefabs;
    std::set<Price::Type> types;
    // True once a skin with price 0 is met, whatever its price type.
    bool free = false;
    for (const auto& skin : skins->skins) {
        names.insert(skin.Name);
        prefabs.insert(skin.Prefab);
        types.insert(skin.Price.PriceType);
        free = free || skin.Price.Value == 0;
    }
    // A set drops duplicates, so equal sizes mean that no two skins share a name; the next line
    // does the same for prefabs.
    EXPECT_EQ(names.size(), skins->skins.size());
    EXPECT_EQ(prefabs.size(), skins->skins.size());
    EXPECT_TRUE(free);
    EXPECT_TRUE(types.count(Price::Type::ORBS) && types.count(Price::Type::ADS));
}

namespace {

// Start and length are in seconds, not beats, so callers have to convert from the tempo
// themselves.
Lumenrun::Demo::ScoreNote Note(double start, double length, uint8_t channel, uint8_t pitch, uint8_t velocity,
                               uint8_t program) {
    Lumenrun::Demo::ScoreNote n;
    n.start = start;
    n.length = length;
    n.channel = channel;
    n.pitch = pitch;
    n.velocity = velocity;
    n.program = program;
    return n;
}

}  // namespace

// A dense, loud chord stack over drums would clip many times over without the limiter.
TEST(DemoSynth, LimiterHoldsTheCeilingAndRenderingIsDeterministic) {
    Lumenrun::Demo::Score score;
    score.bpm = 120;
    for (int beat = 0; beat < 8; ++beat) {
        // Half a second is one beat at the 120 BPM set above, and the second drum note falls
        // halfway between beats.
        const double t = beat * 0.5;
        score.notes.push_back(Note(t, 0.1, 9, 36, 127, 0));
        score.notes.push_back(Note(t + 0.25, 0.1, 9, 38, 127, 0));
        for (int layer = 0; layer < 4; ++layer) {
            // Four layers of six pitches start 24 notes at full velocity at the same moment, on
            // top of the drum note of that beat.
            for (uint8_t p : {36, 48, 60, 64, 67, 72}) score.notes.push_back(Note(t, 0.45, 1, p, 127, 81));
        }
    }
    score.seconds = 4;
    Lumenrun::Demo::RenderOptions options;
    options.sampleRate = 22050;
    options.tailSeconds = 0.5;
    const auto audio = Lumenrun::Demo::RenderScore(score, options);
    // The tail is added to the score's length: 4 s plus 0.5 s at 22050 Hz is 99225 frames.
    EXPECT_EQ(audio.Frames(), static_cast<int64_t>(4.5 * 22050));
    const auto levels = Lumenrun::Demo::MeasureLevels(audio, 0, 4.5);
    EXPECT_LE(levels.peak, options.ceiling);
    // The upper bound alone would also hold for a silent render.
    EXPECT_GT(levels.peak, options.ceiling * 0.9f);  // loud enough that the limiter worked
    for (float s : audio.samples) ASSERT_TRUE(std::isfinite(s));
    // Compared sample by sample without tolerance, so random numbers without a fixed seed, or
    // state kept from the first render, would fail here.
    EXPECT_EQ(Lumenrun::Demo::RenderScore(score, options).samples, audio.samples);
}

// Repeated note-ons of one key close first in, first out; the key's queue serves again once
// emptied.
TEST(DemoSynth, ScorePairsRepeatedNotesOfOneKeyInOrder) {
    using namespace MidiBytes;
    // The first number of each event is the wait since the previous one. The note-ons fall at
    // ticks 0, 240 and 960 and the note-offs at 480, 720 and 1440, so the second note starts while
    // the first still sounds.
    const Bytes midi =
        File({Join({Tempo(0, 500000), Ev(0, {0x90, 60, 90}), Ev(240, {0x90, 60, 30}), Off(240, 60),
                    Off(240, 60), Ev(240, {0x90, 60, 70}), Off(480, 60), EndOfTrack()})});
    const auto score = Lumenrun::Demo::Score::FromMidi(midi);
    ASSERT_EQ(score.notes.size(), 3u);
    const double tick = 0.5 / 480;  // 120 beats a minute, 480 ticks a beat
    // Closing the newest note first would give the first two lengths of 720 and 240 ticks; in
    // order of arrival both last 480. The velocities show which note-on each entry came from.
    const struct {
        double start, length;
        int velocity;
    } expected[] = {{0, 480 * tick, 90}, {240 * tick, 480 * tick, 30}, {960 * tick, 480 * tick, 70}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(score.notes[i].start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(score.notes[i].length, expected[i].length) << i;
        EXPECT_EQ(score.notes[i].velocity, expected[i].velocity) << i;
    }
    // The score ends with its last note-off: 1440 ticks of 0.5 / 480 s are 1.5 s.
    EXPECT_DOUBLE_EQ(score.seconds, 1440 * tick);
}

// Chart channels carry tiles and pick-ups and must stay silent; a note-on without its note-off
// is dropped.
TEST(DemoSynth, ScoreLeavesOutTheChartAndUnfinishedNotes) {
    using namespace MidiBytes;
    // Channels 15 and 14 carry the chart notes, channel 0 the one complete musical note, and the
    // note on channel 1 is never released.
    const Bytes midi =
        File({Join({Tempo(0, 500000), Ev(0, {0xC0, 81}), On(0, 60, 0), On(0, 120, 15), On(0, 122, 14),
                    On(0, 40, 1), Off(480, 60, 0), Off(0, 120, 15), Off(0, 122, 14), EndOfTrack()})});
    const auto score = Lumenrun::Demo::Score::FromMidi(midi);
    ASSERT_EQ(score.notes.size(), 1u);
    EXPECT_EQ(score.notes[0].pitch, 60);
    EXPECT_EQ(score.notes[0].program, 81);
    // The note is held for 480 ticks, one beat of 500000 microseconds, which also gives the 120
    // BPM checked next.
    EXPECT_DOUBLE_EQ(score.notes[0].length, 0.5);
    EXPECT_DOUBLE_EQ(score.bpm, 120.0);
    // The same bytes read for the chart give the opposite selection: the two chart notes and
    // nothing from the musical channels.
    const auto chart = Lumenrun::Demo::ChartNotes(midi);
    ASSERT_EQ(chart.size(), 2u);
    // Both notes start at the same tick, and the sum holds whichever of them comes first.
    EXPECT_EQ(chart[0]->stringIndex + chart[1]->stringIndex, 2);  // a tile (0) and a hoop (2)
    EXPECT_EQ(chart[1]->noteOrder, 1);
}
