/*
 * Runs the note generator on fixture files and on small MIDI files put together in memory, then
 * checks the notes and the callbacks it made. Generate records those callbacks as text in the
 * order they came, so one comparison covers which were called, how often and in what order. The
 * fixture test compares whole note lists with stored JSON, while the others work out times by hand
 * from ticks and tempo. At 480 ticks and 500,000 us per quarter note, one second is 960 ticks.
 */
#include "content/ContentNoteGenerator.hpp"

#include <gtest/gtest.h>

#include "ContentFixtures.hpp"
#include "MidiBytes.hpp"
#include "content/BinaryContentFile.hpp"
#include "content/NoteGeneration.hpp"
#include "content/NoteJson.hpp"
#include "platform/engine/Log.hpp"

using namespace Kelmora::Data;
using namespace MidiBytes;

namespace {

// An empty note list alone cannot tell a failed run from one that found nothing, so tests look at
// the calls as well.
struct Outcome {
    NoteList notes;
    std::vector<std::string> calls;  // "progress 1", "complete", "error: ..."
};

// The callbacks fill a local through references, so the result holds what was reported by the time
// GenerateNotes returned. Progress goes through std::to_string, which prints six decimals: 1
// becomes "progress 1.000000".
Outcome Generate(const Bytes& source, Difficulty difficulty) {
    Outcome out;
    ContentNoteGenerator generator;
    generator.GenerateNotes(
        source, difficulty,
        [&](float progress, const NoteList&) { out.calls.push_back("progress " + std::to_string(progress)); },
        [&](const NoteList& notes) {
            out.calls.push_back("complete");
            out.notes = notes;
        },
        [&](const std::string& message) { out.calls.push_back("error: " + message); });
    return out;
}

void ExpectNotesEqual(const NoteList& actual, const nlohmann::json& expected) {
    // A size mismatch ends this helper before the loop can index past the shorter list. It does
    // not end the calling test, which goes on to its next check.
    ASSERT_EQ(actual.size(), expected.size());
    const nlohmann::json json = NotesToJson(actual);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        const auto& x = expected[i];
        // The JSON number is narrowed to float before the comparison, so the times must match
        // exactly, without a tolerance.
        EXPECT_EQ(actual[i]->timeAppear, static_cast<float>(x["timeAppear"].get<double>()));
        EXPECT_EQ(actual[i]->duration, static_cast<float>(x["duration"].get<double>()));
        // These fields are compared in their JSON form, so the enum and flags are checked as
        // NotesToJson writes them.
        for (const char* k :
             {"nodeID", "stringIndex", "noteOrder", "type", "isSlash", "isShake", "numberNoteID"}) {
            EXPECT_EQ(json[i][k], x[k]) << k;
        }
    }
}

}  // namespace

TEST(ContentNoteGenerator, FixturesGiveTheReferenceNotesForEveryDifficulty) {
    for (const char* stem : ContentFixtures::kStems) {
        const auto expected = ContentFixtures::Expected(stem)["notes"];
        const auto plain = ContentFixtures::Read(std::string(stem) + ".mid");
        const auto cipher = ContentFixtures::Read(std::string(stem) + ".bin");
        // Uses NUM_TYPE as the number of difficulties, which holds as long as the enumerators
        // count up from 0 without gaps.
        for (int d = 0; d < static_cast<int>(Difficulty::NUM_TYPE); ++d) {
            const auto difficulty = static_cast<Difficulty>(d);
            SCOPED_TRACE(std::string(stem) + " " + std::string(DifficultyName(difficulty)));
            const Outcome out = Generate(plain, difficulty);
            // One progress call, then completion, and no error call.
            EXPECT_EQ(out.calls, (std::vector<std::string>{"progress 1.000000", "complete"}));
            ExpectNotesEqual(out.notes, expected[std::string(DifficultyName(difficulty))]);

            // Decrypting and generating in one call gives the same notes.
            NoteList fromCipher;
            bool errored = false;
            NoteGeneration::LoadFileContent(
                cipher, difficulty, ContentFixtures::Key(),
                [&](const NoteList& notes) { fromCipher = notes; },
                [&](const std::string&) { errored = true; });
            // The flag is needed because an error would otherwise show up as nothing more than an
            // empty list.
            EXPECT_FALSE(errored);
            ExpectNotesEqual(fromCipher, expected[std::string(DifficultyName(difficulty))]);
        }
    }
}

// The cases sit on both sides of the band edges. 60 to 64 give SuperEasy and 65 already falls back
// to Easy; 84 and 88 are Normal, 89 is Easy again. Pitches outside the bands, down to 0 and up to
// 255, count as Easy, so Easy receives more than its own 72 to 76.
TEST(ContentNoteGenerator, BandChoice) {
    const std::pair<int, Difficulty> cases[] = {
        {59, Difficulty::Easy},       {60, Difficulty::SuperEasy},  {64, Difficulty::SuperEasy},
        {65, Difficulty::Easy},       {72, Difficulty::Easy},       {76, Difficulty::Easy},
        {84, Difficulty::Normal},     {88, Difficulty::Normal},     {89, Difficulty::Easy},
        {96, Difficulty::Advanced},   {102, Difficulty::Advanced},  {103, Difficulty::Easy},
        {120, Difficulty::SuperHard}, {124, Difficulty::SuperHard}, {0, Difficulty::Easy},
        {255, Difficulty::Easy},
    };
    for (const auto& [note, difficulty] : cases) {
        EXPECT_EQ(ContentNoteGenerator::GetSuitableDifficulty(static_cast<uint8_t>(note)), difficulty)
            << note;
    }
}

TEST(ContentNoteGenerator, TimingAtFirstTempoAndThe86TickRule) {
    // 480 ticks per quarter; first tempo 500,000 us, a later change to 250,000 is ignored.
    const Bytes tempoTrack = Join({Tempo(0, 500000), Tempo(960, 250000), EndOfTrack()});
    // The first number of an event is the ticks since the previous one. The first note starts at
    // tick 960, just where the second tempo sits, and lasts 240 ticks: 240 / 960 = 0.25 s. Had the
    // later tempo been applied, it would last 0.125 s.
    const Bytes notes =
        Join({On(960, 72), Off(240, 72), On(0, 73), Off(86, 73), On(0, 74), Off(87, 74), EndOfTrack()});
    const Outcome out = Generate(File({tempoTrack, notes}), Difficulty::Easy);
    ASSERT_EQ(out.notes.size(), 3u);
    EXPECT_EQ(out.notes[0]->timeAppear, 1.0f);
    EXPECT_EQ(out.notes[0]->duration, 0.25f);
    EXPECT_EQ(out.notes[0]->type, NoteDataType::Multi);
    // 86 ticks still count as a tap: the length is dropped to 0 and the type is Single. One tick
    // more makes the next note a held one.
    EXPECT_EQ(out.notes[1]->duration, 0.0f);
    EXPECT_EQ(out.notes[1]->type, NoteDataType::Single);
    // 87 / 960 = 0.090625 s, hence the tolerance around the rounded value.
    EXPECT_NEAR(out.notes[2]->duration, 0.0906, 1e-4);
    EXPECT_EQ(out.notes[2]->type, NoteDataType::Multi);
    EXPECT_EQ(out.notes[2]->noteOrder, 2);

    // No tempo at all: 500,000 us per quarter note.
    const Outcome noTempo =
        Generate(File({EndOfTrack(), Join({On(960, 72), Off(240, 72), EndOfTrack()})}), Difficulty::Easy);
    ASSERT_EQ(noTempo.notes.size(), 1u);
    EXPECT_EQ(noTempo.notes[0]->timeAppear, 1.0f);
}

// One file holds pitches from several bands, and each difficulty must pick out its own. The
// expected lanes equal the pitch modulo 12: 101 gives 5 and 30 gives 6. Pitch 30 lies outside the
// bands and so lands in Easy, while nothing here falls in Normal, which must come out empty.
TEST(ContentNoteGenerator, LanesAndNoteOrderPerDifficulty) {
    const Bytes notes = Join({On(0, 62), Off(10, 62), On(0, 101), Off(10, 101), On(0, 74), Off(10, 74),
                              On(0, 30), Off(10, 30), On(0, 124), Off(10, 124), EndOfTrack()});
    const Bytes file = File({EndOfTrack(), notes});
    struct Case {
        Difficulty difficulty;
        std::vector<std::pair<int, int>> nodeAndLane;
    };
    const Case cases[] = {{Difficulty::SuperEasy, {{62, 2}}},
                          {Difficulty::Advanced, {{101, 5}}},
                          {Difficulty::Easy, {{74, 2}, {30, 6}}},
                          {Difficulty::Normal, {}},
                          {Difficulty::SuperHard, {{124, 4}}}};
    for (const auto& c : cases) {
        const Outcome out = Generate(file, c.difficulty);
        ASSERT_EQ(out.notes.size(), c.nodeAndLane.size()) << DifficultyName(c.difficulty);
        for (std::size_t i = 0; i < out.notes.size(); ++i) {
            EXPECT_EQ(out.notes[i]->nodeID, c.nodeAndLane[i].first);
            EXPECT_EQ(out.notes[i]->stringIndex, c.nodeAndLane[i].second);
            // The order counts the notes kept for this difficulty, not those in the file: pitch 30
            // is the fourth note of the track but the second one in Easy, so it gets 1.
            EXPECT_EQ(out.notes[i]->noteOrder, static_cast<int>(i));
        }
    }
}

TEST(ContentNoteGenerator, PairingIsLastInFirstOutAcrossTracksAndChannels) {
    // Same pitch twice (on A at 0, on B at 100, off at 200, off at 400): the first off closes B.
    const Outcome lifo = Generate(
        File({EndOfTrack(), Join({On(0, 72), On(100, 72, 3), Off(100, 72), Off(200, 72, 5), EndOfTrack()})}),
        Difficulty::Easy);
    ASSERT_EQ(lifo.notes.size(), 2u);
    // Notes are listed in the order they were closed, so B comes first although A started earlier.
    // B runs from tick 100 to 200 and A from 0 to 400.
    EXPECT_FLOAT_EQ(lifo.notes[0]->timeAppear, 100.0f / 960.0f);
    EXPECT_FLOAT_EQ(lifo.notes[0]->duration, 100.0f / 960.0f);
    EXPECT_EQ(lifo.notes[1]->timeAppear, 0.0f);
    EXPECT_FLOAT_EQ(lifo.notes[1]->duration, 400.0f / 960.0f);

    // A note-on in one track, its note-off in another; a second off of that note has nothing
    // left to pair with and is skipped.
    const Outcome cross =
        Generate(File({Join({On(480, 75), EndOfTrack()}), Join({Off(960, 75), Off(10, 75), EndOfTrack()})}),
                 Difficulty::Easy);
    // Ticks count from 0 in both tracks, so the note runs from 480 to 960, which is 0.5 s to 1 s.
    // Pairing therefore has to follow time across the tracks, not one track after the other.
    ASSERT_EQ(cross.notes.size(), 1u);
    EXPECT_EQ(cross.notes[0]->timeAppear, 0.5f);
    EXPECT_EQ(cross.notes[0]->duration, 0.5f);

    // Velocity-0 note-on closes a note.
    const Outcome velocityZero = Generate(
        File({EndOfTrack(), Join({On(0, 60), Ev(480, {0x90, 60, 0}), EndOfTrack()})}), Difficulty::SuperEasy);
    ASSERT_EQ(velocityZero.notes.size(), 1u);
    EXPECT_EQ(velocityZero.notes[0]->duration, 0.5f);

    // An off before any on is skipped; an on that is never closed gives no note.
    const Outcome unpairedOff =
        Generate(File({EndOfTrack(), Join({Off(0, 72), On(0, 76), EndOfTrack()})}), Difficulty::Easy);
    EXPECT_TRUE(unpairedOff.notes.empty());
    // Finding no notes is a normal result, reported through completion and not as an error.
    EXPECT_EQ(unpairedOff.calls, (std::vector<std::string>{"progress 1.000000", "complete"}));
}

// The tempo stands in the same track as the notes here. At 1,000,000 us per quarter note a second
// is 480 ticks, so both values are 1 s; with the default tempo they would be 0.5 s.
TEST(ContentNoteGenerator, SingleTrackFilesWalkTheirOwnEvents) {
    Bytes single = Header(0, 1, 480);
    Append(single, Track(Join({Tempo(0, 1000000), On(480, 72), Off(480, 72), EndOfTrack()})));
    const Outcome out = Generate(single, Difficulty::Easy);
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_EQ(out.notes[0]->timeAppear, 1.0f);
    EXPECT_EQ(out.notes[0]->duration, 1.0f);

    // A header that announces no tracks is valid content: it completes with an empty list.
    const Outcome none = Generate(Header(1, 0, 480), Difficulty::Easy);
    EXPECT_TRUE(none.notes.empty());
    EXPECT_EQ(none.calls, (std::vector<std::string>{"progress 1.000000", "complete"}));
}

// Separates two ways of failing: empty content and a zero division go to the error callback, while
// bytes the reader cannot parse throw.
TEST(ContentNoteGenerator, EmptyZeroDivisionAndBrokenContent) {
    {
        Engine::LogCapture log(/*quiet=*/true);
        EXPECT_EQ(Generate({}, Difficulty::Easy).calls,
                  (std::vector<std::string>{"error: MIDI file is empty"}));
        EXPECT_EQ(log.Texts(Engine::LogLevel::Warning),
                  (std::vector<std::string>{
                      "Trying to parse note data from empty MIDI content, stopping progress..."}));
    }
    // Zero ticks per quarter note leave no scale for turning ticks into seconds, so the run ends
    // with an error and reports neither progress nor completion.
    EXPECT_EQ(Generate(File({Join({On(0, 72), Off(100, 72)})}, 0), Difficulty::Easy).calls,
              (std::vector<std::string>{"error: MIDI file has no ticks per quarter note"}));

    ContentNoteGenerator generator;
    bool called = false;
    // A generic lambda fits all three callback signatures, so one flag shows whether any of them
    // ran.
    auto any = [&](auto&&...) { called = true; };
    // Four bytes are the start of a header without the rest. The exception goes straight to the
    // caller and no callback runs before it.
    EXPECT_THROW(generator.GenerateNotes(Bytes{'M', 'T', 'h', 'd'}, Difficulty::Easy, any, any, any),
                 Kelmora::Synth::BinaryContent::MidiLoadError);
    EXPECT_FALSE(called);
    // Every callback may be absent.
    EXPECT_NO_THROW(
        generator.GenerateNotes(ContentFixtures::Read("simple.mid"), Difficulty::Easy, {}, {}, {}));
    Engine::LogCapture quiet(/*quiet=*/true);
    // Covers the error path with no error callback to report to.
    EXPECT_NO_THROW(generator.GenerateNotes({}, Difficulty::Easy, {}, {}, {}));
}
