/*
 * Checks how BinaryContentFile turns the bytes of a MIDI file into tracks of events, and how it
 * merges those tracks into one. Inputs are either fixture files, compared field by field with
 * recorded JSON facts, or small byte sequences put together in the test. A file that cannot be
 * read must throw MidiLoadError with the cause in its inner message, whereas skipped meta data
 * that overruns its chunk only ends that track. The combined track shares its event objects with
 * the source tracks: combining rewrites their sampleTime, while deltaTime and deltaTimeFromStart
 * keep the per-track values.
 */
#include "content/BinaryContentFile.hpp"

#include <gtest/gtest.h>

#include "ContentFixtures.hpp"
#include "MidiBytes.hpp"

#include <optional>

using namespace Kelmora::Synth::BinaryContent;
using namespace MidiBytes;

namespace {

// The key names the type held, so a byte 5 and a uint 5 become different JSON and a parameter
// stored with the wrong type fails the comparison.
nlohmann::json ParameterJson(const EventParameter& p) {
    // std::visit needs a call for each alternative; one added to EventParameter that no overload
    // accepts stops this from compiling.
    struct Visitor {
        nlohmann::json operator()(std::monostate) const { return nullptr; }
        nlohmann::json operator()(uint8_t v) const { return {{"byte", v}}; }
        nlohmann::json operator()(uint32_t v) const { return {{"uint", v}}; }
        nlohmann::json operator()(double v) const { return {{"double", v}}; }
        nlohmann::json operator()(const std::string& v) const { return {{"string", v}}; }
        nlohmann::json operator()(const std::vector<uint8_t>& v) const { return {{"bytes", v}}; }
    };
    return std::visit(Visitor{}, p);
}

// A text the track never had becomes JSON null, which stays distinct from an empty string.
nlohmann::json OptionalText(const std::optional<std::string>& s) {
    return s ? nlohmann::json(*s) : nlohmann::json();
}

// The inner failure of a file that must not load.
std::string LoadFailure(const Bytes& bytes) {
    try {
        BinaryContentFile file(bytes);
    } catch (const MidiLoadError& e) {
        // The outer message is the same for each failure, so only the inner one tells the cases
        // apart.
        EXPECT_STREQ(e.what(), "Midi Failed to Load!");
        return e.InnerMessage();
    }
    // Matches none of the expected messages, so a file that loads by mistake fails the caller's
    // comparison. Exceptions of other types are not caught and fail the test by themselves.
    return "loaded";
}

// The inner message expected wherever reading runs past the end of the data it needs.
const std::string kOutOfRange = "Index was outside the bounds of the array.";

}  // namespace

TEST(BinaryContentFile, FixturesParseToTheReferenceFacts) {
    for (const char* stem : ContentFixtures::kStems) {
        SCOPED_TRACE(stem);
        const auto facts = ContentFixtures::Expected(stem)["facts"];
        BinaryContentFile file(ContentFixtures::Read(std::string(stem) + ".mid"));

        EXPECT_EQ(MidiFormatName(file.MidiHeader().MidiFormat), facts["format"].get<std::string>());
        EXPECT_EQ(file.MidiHeader().deltaTicksPerQuarterNote, facts["deltaTicksPerQuarterNote"]);
        EXPECT_EQ(MidiTimeFormatName(file.MidiHeader().TimeFormat), facts["timeFormat"].get<std::string>());
        // Fatal on a mismatch, because the loop below indexes the facts by track; the event counts
        // further down are asserted for the same reason.
        ASSERT_EQ(file.tracks.size(), facts["trackCount"].get<std::size_t>());
        for (std::size_t t = 0; t < file.tracks.size(); ++t) {
            const auto& track = file.tracks[t];
            const auto& expected = facts["tracks"][t];
            EXPECT_EQ(track.notesPlayed, expected["notesPlayed"]);
            EXPECT_EQ(track.totalTime, expected["totalTime"]);
            EXPECT_EQ(nlohmann::json(track.programs), expected["programs"]);
            EXPECT_EQ(nlohmann::json(track.drumPrograms), expected["drumPrograms"]);
            EXPECT_EQ(OptionalText(track.trackName), expected["trackName"]);
            EXPECT_EQ(OptionalText(track.lyricText), expected["lyricText"]);
            EXPECT_EQ(OptionalText(track.markerText), expected["markerText"]);
            ASSERT_EQ(track.midiEvents.size(), expected["eventCount"].get<std::size_t>());
            for (std::size_t i = 0; i < track.midiEvents.size(); ++i) {
                const auto& e = *track.midiEvents[i];
                const auto& x = expected["events"][i];
                SCOPED_TRACE("track " + std::to_string(t) + " event " + std::to_string(i));
                EXPECT_EQ(e.deltaTime, x["deltaTime"]);
                EXPECT_EQ(e.sampleTime, x["deltaTime"]);  // before combining
                EXPECT_EQ(e.deltaTimeFromStart, x["deltaTimeFromStart"]);
                EXPECT_EQ(MidiMetaEventName(e.midiMetaEvent), x["midiMetaEvent"].get<std::string>());
                EXPECT_EQ(MidiChannelEventName(e.midiChannelEvent), x["midiChannelEvent"].get<std::string>());
                EXPECT_EQ(e.channel, x["channel"]);
                EXPECT_EQ(e.parameter1, x["parameter1"]);
                EXPECT_EQ(e.parameter2, x["parameter2"]);
                nlohmann::json parameters = nlohmann::json::array();
                for (const auto& p : e.Parameters) parameters.push_back(ParameterJson(p));
                EXPECT_EQ(parameters, x["Parameters"]);
            }
        }

        // The combined list: which event comes where, with its distance from the previous one.
        const auto& combinedFacts = facts["combined"];
        // This call must stay after the loop over the tracks. It produces the combined track and
        // with it new sampleTime values in the shared events, so the check that sampleTime equals
        // deltaTime would no longer hold.
        const auto& combined = file.CombinedTrack();
        ASSERT_TRUE(combined.has_value());
        EXPECT_EQ(combined->notesPlayed, combinedFacts["notesPlayed"]);
        EXPECT_EQ(nlohmann::json(combined->programs), combinedFacts["programs"]);
        EXPECT_EQ(nlohmann::json(combined->drumPrograms), combinedFacts["drumPrograms"]);
        EXPECT_EQ(combined->totalTime, combinedFacts["totalTime"]);
        ASSERT_EQ(combined->midiEvents.size(), combinedFacts["eventCount"].get<std::size_t>());
        for (std::size_t i = 0; i < combined->midiEvents.size(); ++i) {
            // Each entry holds three numbers: the source track, the event's index in that track
            // and the expected sampleTime.
            const auto& order = combinedFacts["order"][i];
            const auto& shared =
                file.tracks[order[0].get<std::size_t>()].midiEvents[order[1].get<std::size_t>()];
            EXPECT_TRUE(combined->midiEvents[i] == shared) << "combined " << i;  // the same object
            EXPECT_EQ(combined->midiEvents[i]->sampleTime, order[2]) << "combined " << i;
        }
    }
}

TEST(BinaryContentFile, VariableLengthDeltaTimes) {
    struct Case {
        Bytes delta;
        uint32_t value;
    };
    // Each byte carries seven bits, and a set high bit means that another byte follows. {0x81,
    // 0x00} is 1 * 128 + 0 = 128 and {0xC0, 0x00} is 64 * 128 = 8192. Four bytes are the limit,
    // giving at most 2^28 - 1 = 268435455.
    const Case cases[] = {{{0x00}, 0},
                          {{0x7F}, 127},
                          {{0x81, 0x00}, 128},
                          {{0xC0, 0x00}, 8192},
                          {{0xFF, 0x7F}, 16383},
                          {{0x81, 0x80, 0x00}, 16384},
                          {{0xFF, 0xFF, 0xFF, 0x7F}, 268435455}};
    for (const auto& c : cases) {
        Bytes events = c.delta;
        // An End of Track event directly after the delta time: if too few or too many bytes were
        // taken for the delta, the event would be misread as well.
        Append(events, {0xFF, 0x2F, 0x00});
        BinaryContentFile file(File({events}));
        ASSERT_EQ(file.tracks.at(0).midiEvents.size(), 1u);
        EXPECT_EQ(file.tracks[0].midiEvents[0]->deltaTime, c.value);
        EXPECT_EQ(file.tracks[0].midiEvents[0]->midiMetaEvent, MidiMetaEvent::End_of_Track) << c.value;
    }
    // The fourth byte still announces another one, which is one more than the format allows.
    EXPECT_EQ(LoadFailure(File({{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x2F, 0x00}})), "Invalid Var Int");
    // A delta time cut off by the end of the chunk.
    EXPECT_EQ(LoadFailure(File({{0x81}})), kOutOfRange);
}

TEST(BinaryContentFile, MalformedAndHostileFilesFailWithTheirMessage) {
    // Announces a header of 8 bytes and supplies two extra zeros. The expected "Invalid track!"
    // shows that the length is not used to skip them: the first track is looked for right after
    // the usual six bytes.
    Bytes headerLength8 = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 1, 0x01, 0xE0, 0, 0};
    Append(headerLength8, Track(EndOfTrack()));
    // The length 0xFFFFFFF0 is -16 when read as a signed 32-bit number.
    Bytes negativeLength = Header(1, 1, 480);
    Append(negativeLength, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0xFF, 0x2F, 0x00});
    // The length 0x7FFFFFFF is the largest signed 32-bit number, while only four bytes follow, so
    // adding it to a position could overflow.
    Bytes lengthPastEnd = Header(1, 1, 480);
    Append(lengthPastEnd, {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x2F, 0x00});
    // The largest signed 16-bit track count with one track present: loading has to stop at the
    // missing second track.
    Bytes manyTracks = Header(1, 32767, 480);
    Append(manyTracks, Track(EndOfTrack()));
    // Ends after the format field, so the track count and the time division are missing.
    Bytes truncatedHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    Bytes threeOfTwo = Header(1, 3, 480);
    Append(threeOfTwo, Track(EndOfTrack()));
    Append(threeOfTwo, Track(EndOfTrack()));

    struct Case {
        const char* name;
        Bytes bytes;
        std::string inner;
    };
    // The cases go from a wrong or short tag, through track chunks that are missing or have a bad
    // length, to events cut short inside a chunk. An event without a status byte fails only
    // because no earlier one set a running status. The key signature announces 9 bytes and has 2,
    // fewer than the 4 that are read from it, so it throws; the next test has all 4 present and
    // loads.
    const Case cases[] = {
        {"not MThd", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0}, "Not a valid midi file!"},
        {"empty", {}, "Not a valid midi file!"},
        {"short tag", {'M', 'T'}, "Not a valid midi file!"},
        {"truncated header", truncatedHeader, kOutOfRange},
        {"3 announced, 2 present", threeOfTwo, "Invalid track!"},
        {"header length 8", headerLength8, "Invalid track!"},
        {"32767 tracks announced, 1 present", manyTracks, "Invalid track!"},
        {"negative chunk length", negativeLength, kOutOfRange},
        {"chunk length past the end", lengthPastEnd, kOutOfRange},
        {"first event without status", File({{0x00, 0x3C, 0x40}}), "Missing status byte"},
        {"zeros as events", File({{0x00, 0x00, 0x00, 0x00}}), "Missing status byte"},
        {"note-on missing velocity", File({{0x00, 0x90, 0x3C}}), kOutOfRange},
        {"program change missing program", File({{0x00, 0xC0}}), kOutOfRange},
        {"meta without length", File({{0x00, 0xFF, 0x03}}), kOutOfRange},
        {"text past the chunk", File({{0x00, 0xFF, 0x03, 0x10, 'a', 'b'}}), kOutOfRange},
        {"time signature data past the chunk", File({{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02}}), kOutOfRange},
        {"long key signature, 4 bytes not there", File({{0x00, 0xFF, 0x59, 0x09, 0x01, 0x00}}), kOutOfRange},
        {"sequencer data past the chunk", File({{0x00, 0xFF, 0x7F, 0x05, 0x01}}), kOutOfRange},
        {"cue point past the chunk", File({{0x00, 0xFF, 0x07, 0x03, 'c'}}), kOutOfRange},
        {"tempo with 2 data bytes", File({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1}}), kOutOfRange},
        {"system event without F7", File({{0x00, 0xF0, 0x01, 0x02, 0x03}}), kOutOfRange},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadFailure(c.bytes), c.inner) << c.name;
}

TEST(BinaryContentFile, AMetaEventWhoseSkippedDataRunsPastTheChunkEndsTheTrack) {
    // Events whose data is skipped (or read only in part) end the track where their length
    // points past the chunk; the track keeps what came before and the event itself.
    const struct {
        const char* name;
        Bytes last;
        MidiMetaEvent type;
        // The leading bytes that must still be readable. The time signature announces 8 bytes and
        // has 5: the first 4 are kept, the rest is skipped, and the skip is what passes the end of
        // the chunk.
        std::vector<uint8_t> parameters;
    } cases[] = {
        {"sequence number", {0x00, 0xFF, 0x00, 0x05, 0x00}, MidiMetaEvent::Sequence_Number, {}},
        {"sequence number without data", {0x00, 0xFF, 0x00, 0x7F}, MidiMetaEvent::Sequence_Number, {}},
        {"unknown type", {0x00, 0xFF, 0x60, 0x09, 0x01, 0x02}, MidiMetaEvent::None, {}},
        {"smpte offset of 6 bytes, 4 there",
         {0x00, 0xFF, 0x54, 0x06, 1, 2, 3, 4},
         MidiMetaEvent::Smpte_Offset,
         {1, 2, 3, 4}},
        {"time signature of 8 bytes, 5 there",
         {0x00, 0xFF, 0x58, 0x08, 4, 2, 24, 8, 9},
         MidiMetaEvent::Time_Signature,
         {4, 2, 24, 8}},
        {"key signature of 5 bytes, 4 there",
         {0x00, 0xFF, 0x59, 0x05, 0xFE, 0, 7, 7},
         MidiMetaEvent::Key_Signature,
         {0xFE, 0, 7, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The closing event has a delta time of 0 after a note-off at tick 120, hence the 120
        // expected below. No End of Track follows it, so the track has exactly three events.
        const Bytes events = Join({On(0, 60), Off(120, 60), c.last});
        // Optional so that the file can be built inside the try block and still be used after it.
        std::optional<BinaryContentFile> file;
        try {
            // The second track shows that reading goes on at the next chunk and not where the bad
            // length pointed.
            file.emplace(File({events, Join({On(0, 62), EndOfTrack()})}));
        } catch (const MidiLoadError& e) {
            FAIL() << e.InnerMessage();
        }
        const auto& e = file->tracks.at(0).midiEvents;
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[0]->midiChannelEvent, MidiChannelEvent::Note_On);
        EXPECT_EQ(e[1]->midiChannelEvent, MidiChannelEvent::Note_Off);
        EXPECT_EQ(e[2]->midiMetaEvent, c.type);
        EXPECT_EQ(e[2]->deltaTimeFromStart, 120u);
        // Compares only the listed bytes, so cases with an empty list check just the event's type
        // and time.
        for (std::size_t i = 0; i < c.parameters.size(); ++i)
            EXPECT_EQ(std::get<uint8_t>(e[2]->Parameters[i]), c.parameters[i]) << i;
        EXPECT_EQ(file->tracks.at(1).midiEvents.size(), 2u);  // the next track is read as usual
    }
}

TEST(BinaryContentFile, HeaderFormatsAndEmptyTrackList) {
    // The high bit of the division selects frame-based timing; the remaining bits hold the value
    // 25.
    BinaryContentFile none(Header(1, 0, 0x8000 | 25));
    EXPECT_TRUE(none.tracks.empty());
    EXPECT_FALSE(none.CombinedTrack().has_value());
    EXPECT_EQ(none.MidiHeader().TimeFormat, MidiTimeFormat::FamesPerSecond);
    EXPECT_EQ(none.MidiHeader().deltaTicksPerQuarterNote, 25);
    // The count is taken as signed: -5 means no tracks to read. Read as unsigned it would be
    // 65531, and the load would fail on the first missing track.
    EXPECT_EQ(BinaryContentFile(Header(2, -5, 96)).MidiHeader().MidiFormat, MidiFormat::MultiSong);
    EXPECT_EQ(BinaryContentFile(Header(0, 0, 96)).MidiHeader().MidiFormat, MidiFormat::SingleTrack);
    // An unknown format leaves the initial one.
    EXPECT_EQ(BinaryContentFile(Header(7, 0, 96)).MidiHeader().MidiFormat, MidiFormat::SingleTrack);
    // A single track: loads, but builds no combined track.
    BinaryContentFile one(File({EndOfTrack()}));
    EXPECT_FALSE(one.CombinedTrack().has_value());
}

TEST(BinaryContentFile, RunningStatusVelocityZeroAndSystemEvents) {
    // The running-status example, then a sysex, then running status over a meta event.
    const Bytes events = Join({{0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00},
                               {0x00, 0xF0, 0x05, 0x7E, 0xF7},
                               {0x00, 0xF7},
                               {0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0x06, 0x01, 'm'},
                               EndOfTrack()});
    // Gives seven events: note-on, its release by running status, the system event, the lone F7,
    // the text, the marker and End of Track.
    BinaryContentFile file(File({events}));
    const auto& e = file.tracks.at(0).midiEvents;
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0]->midiChannelEvent, MidiChannelEvent::Note_On);
    EXPECT_EQ(e[0]->parameter1, 60);
    // The second pair of data bytes reuses status 0x90, and velocity 0 turns the note-on into a
    // note-off. Its delta 0x10 puts it at tick 16.
    EXPECT_EQ(e[1]->midiChannelEvent, MidiChannelEvent::Note_Off);
    EXPECT_EQ(e[1]->parameter1, 60);
    EXPECT_EQ(e[1]->deltaTimeFromStart, 16u);
    EXPECT_EQ(file.tracks[0].notesPlayed, 2u);  // velocity 0 still counts
    // Everything from F0 to the closing F7 is a single event that is neither a channel nor a meta
    // event.
    EXPECT_EQ(e[2]->midiChannelEvent, MidiChannelEvent::None);
    EXPECT_EQ(e[2]->midiMetaEvent, MidiMetaEvent::None);
    EXPECT_EQ(e[3]->midiMetaEvent, MidiMetaEvent::None);  // F7 alone is a one-byte event
    EXPECT_EQ(e[4]->midiMetaEvent, MidiMetaEvent::Text_Event);
    EXPECT_EQ(std::get<std::string>(e[4]->Parameters[1]), "hi");
    // A data byte after a meta event is the type of another meta event.
    EXPECT_EQ(e[5]->midiMetaEvent, MidiMetaEvent::Marker_Text);
    EXPECT_EQ(file.tracks[0].markerText, "m");
    EXPECT_EQ(e[6]->midiMetaEvent, MidiMetaEvent::End_of_Track);
}

TEST(BinaryContentFile, TempoAndBpm) {
    BinaryContentFile file(File({Join({Tempo(0, 500000), EndOfTrack()})}));
    // None for the channel event leaves the meta type as the only criterion.
    const auto tempos = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, false);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(std::get<uint32_t>(tempos[0]->Parameters[0]), 500000u);
    EXPECT_EQ(std::get<uint8_t>(tempos[0]->Parameters[4]), 3);
    EXPECT_EQ(file.MPQN, 500000u);  // parsing does not change the file's tempo
    // Setting the tempo updates BPM as 60,000,000 divided by the microseconds per quarter note:
    // 400000 gives 150 and 500000 gives 120.
    file.MicroSecondsPerQuarterNote(400000);
    EXPECT_EQ(file.BPM, 150u);
    file.MicroSecondsPerQuarterNote(500000);
    EXPECT_EQ(file.BPM, 120u);
    // Zero is stored as given and makes BPM 0; it must not reach the division.
    file.MicroSecondsPerQuarterNote(0);
    EXPECT_EQ(file.BPM, 0u);
    EXPECT_EQ(file.MicroSecondsPerQuarterNote(), 0u);
}

TEST(BinaryContentFile, ProgramListsAndInvalidUtf8Text) {
    const Bytes events =
        Join({Ev(0, {0xC0, 5}), Ev(0, {0xC3, 7}), Ev(0, {0xC1, 5}), Ev(0, {0xC9, 33}), Ev(0, {0xC9, 33}),
              Ev(0, {0xC9, 0}), Ev(0, {0xFF, 0x03, 0x03, 'a', 0xFF, 'b'}), EndOfTrack()});
    BinaryContentFile file(File({events, EndOfTrack()}));
    // Changes on channels 0, 3 and 1 (5, 7, 5) go into one list for the track, with repeats
    // dropped. Status 0xC9 is channel index 9, the drum channel, and has a list of its own. Both
    // lists contain program 0 even without a change to it, as the second track shows.
    EXPECT_EQ(file.tracks[0].programs, (std::vector<uint8_t>{0, 5, 7}));
    EXPECT_EQ(file.tracks[0].drumPrograms, (std::vector<uint8_t>{0, 33}));
    EXPECT_EQ(file.tracks[1].programs, (std::vector<uint8_t>{0}));
    EXPECT_EQ(file.tracks[1].drumPrograms, (std::vector<uint8_t>{0}));
    // The byte 0xFF is never valid in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The
    // literal is split because "b" is also a hex digit and would be taken into the \xBD escape.
    EXPECT_EQ(file.tracks[0].trackName,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(BinaryContentFile, CombinedOrderAndGetAllBeforeAndAfterCombining) {
    // Track 0: tempo at 0, on 60 at 10. Track 1: tempo at 0, on 61 at 10, off 61 at 30.
    BinaryContentFile file(File({Join({Tempo(0, 600000), On(10, 60), EndOfTrack()}),
                                 Join({Tempo(0, 500000), On(10, 61), Off(20, 61), EndOfTrack()})}));
    // Before combining, the result lists track 0's events ahead of track 1's.
    const auto before = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, false);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], file.tracks[0].midiEvents[0]);
    EXPECT_EQ(before[1], file.tracks[1].midiEvents[0]);

    file.CombineTracks();
    const auto& combined = *file.combinedTrack;
    // At tick 10 track 0's two events come before track 1's.
    const std::vector<std::pair<int, int>> expectedOrder = {{0, 0}, {1, 0}, {0, 1}, {0, 2},
                                                            {1, 1}, {1, 2}, {1, 3}};
    ASSERT_EQ(combined.midiEvents.size(), expectedOrder.size());
    for (std::size_t i = 0; i < expectedOrder.size(); ++i) {
        // Each pair is a track and the event's index in it; the comparison is for the same object,
        // not for equal contents.
        const auto [t, e] = expectedOrder[i];
        EXPECT_TRUE(combined.midiEvents[i] == file.tracks[t].midiEvents[e]) << "combined " << i;
    }
    std::vector<uint32_t> distances;
    for (const auto& e : combined.midiEvents) distances.push_back(e->sampleTime);
    // The combined events lie at ticks 0, 0, 10, 10, 10, 30 and 30, and each value is the distance
    // from the event before. They add up to the total time of 30.
    EXPECT_EQ(distances, (std::vector<uint32_t>{0, 0, 10, 0, 0, 20, 0}));
    EXPECT_EQ(combined.totalTime, 30u);
    EXPECT_EQ(combined.notesPlayed, 2u);
    // Per-track times are kept.
    EXPECT_EQ(file.tracks[1].midiEvents[2]->deltaTime, 20u);
    // The note-off is 20 ticks after its own track's previous event and 30 from the start, as
    // before combining.
    EXPECT_EQ(file.tracks[1].midiEvents[2]->deltaTimeFromStart, 30u);

    // A second build changes nothing.
    file.CombineTracks();
    // Event 5 is the note-off at tick 30, 20 after the events at tick 10. Distances must come from
    // the unchanged times from the start, as working from the already rewritten sampleTime would
    // shift them.
    EXPECT_EQ(file.combinedTrack->midiEvents[5]->sampleTime, 20u);

    const auto channelOnly =
        file.getAllMidiEventsofType(MidiChannelEvent::Note_On, MidiMetaEvent::None, false);
    ASSERT_EQ(channelOnly.size(), 2u);
    EXPECT_EQ(channelOnly[0]->parameter1, 60);
    const auto original =
        file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::End_of_Track, true);
    // Each End of Track is found once, although after combining it belongs to its own track and to
    // the combined one.
    ASSERT_EQ(original.size(), 2u);
    EXPECT_EQ(original[0], file.tracks[0].midiEvents[2]);
}
