/*
 * Turns the bytes of a Standard MIDI File into a header and a list of tracks holding timed events,
 * and can merge those tracks into one time-ordered list. The constructor runs the whole parse: a
 * sequential reader cuts the stream into chunks, and a parser for each chunk turns delta times and
 * messages into events. A standard exception raised during the parse surfaces as one
 * MidiLoadError, so no half-loaded object is left behind. Merging shares the event objects with
 * the original tracks and rewrites their sampleTime, so code that needs times unaffected by a
 * merge reads deltaTime or deltaTimeFromStart.
 */
#include "content/BinaryContentFile.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Kelmora::Synth::BinaryContent {
namespace {

constexpr std::size_t kMinTrackChunkBytes = 8;  // tag + length

// Raised for reads beyond the data and for a negative chunk length; during a load the constructor
// passes this text on as the inner message of MidiLoadError.
[[noreturn]] void OutOfRange() {
    throw std::out_of_range("Index was outside the bounds of the array.");
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD, one per maximal invalid subpart.
std::string DecodeUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    // Only a hint: one bad byte grows to the three bytes of U+FFFD, so the result can be longer
    // than the input.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t need = 0;
        uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // Leads that fit none of these ranges (80..C1 and F5..FF) leave need at 0 and become one
        // replacement each.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            // The narrowed second-byte ranges refuse overlong forms (after E0 and F0), surrogates
            // (after ED) and values above U+10FFFF (after F4).
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        }
        // Counts the bytes accepted so far, lead included. For E2 82 41 the loop accepts 82 and
        // stops at 41 with good at 2, so E2 82 gives one U+FFFD and the next round decodes 41 as
        // "A". It is at least 1, so the outer loop always advances.
        std::size_t good = 1;
        if (need > 0) {
            while (good <= need && i + good < bytes.size()) {
                const uint8_t b = bytes[i + good];
                const bool ok = good == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
                if (!ok) break;
                ++good;
            }
        }
        if (need > 0 && good == need + 1) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), good);
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += good;
    }
    return out;
}

// Sequential reader over the whole file. Tags read past the end come back as zeros (so a missing
// track is an invalid tag); numbers read past the end fail.
class StreamReader {
public:
    explicit StreamReader(std::span<const uint8_t> data) : data_(data) {}

    // Consumes up to four bytes whether or not they match, so a tag can be tested only once. The
    // array has five elements because the literal carries a terminator, which is not compared.
    bool TagIs(const char (&tag)[5]) {
        uint8_t bytes[4] = {0, 0, 0, 0};
        const std::size_t available = std::min<std::size_t>(4, Remaining());
        if (available > 0) std::memcpy(bytes, data_.data() + pos_, available);
        pos_ += available;
        return std::memcmp(bytes, tag, 4) == 0;
    }

    uint32_t ReadU32() {
        const auto b = Take(4);
        // Each byte is widened to uint32_t before the shift; as a promoted int, a first byte of 80
        // or more would not fit after shifting by 24.
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    }

    uint16_t ReadU16() {
        const auto b = Take(2);
        return static_cast<uint16_t>((b[0] << 8) | b[1]);
    }

    std::span<const uint8_t> Take(std::size_t count) {
        // Comparing with what remains, instead of adding count to pos_, cannot overflow. It also
        // keeps pos_ at or below the data size, which the subtraction in Remaining() depends on.
        if (count > Remaining()) OutOfRange();
        const auto part = data_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    std::size_t Remaining() const { return data_.size() - pos_; }

private:
    std::span<const uint8_t> data_;
    std::size_t pos_ = 0;
};

// Keeps the list free of duplicates in first-seen order. The linear search stays short because a
// uint8_t has only 256 values.
void AddProgram(std::vector<uint8_t>& list, uint8_t program) {
    if (std::find(list.begin(), list.end(), program) == list.end()) list.push_back(program);
}

// Parses one track chunk's events.
class TrackParser {
public:
    TrackParser(std::span<const uint8_t> chunk, BinaryContentTrack& track) : chunk_(chunk), track_(track) {}

    // The delta reader comes in as a parameter because ReadDeltaTime is private to
    // BinaryContentFile: loadStream may name it, this class may not. Results collect in locals and
    // move into the track only once the whole chunk has parsed.
    template <typename ReadDelta>
    void Run(ReadDelta readDelta) {
        // Both lists start with program 0, so it is present even without a program change; changes
        // to 5, 5 and 0 on channel 0 give {0, 5}. The braces make a one-element list, where
        // parentheses would make an empty one.
        std::vector<uint8_t> programs{0};
        std::vector<uint8_t> drumPrograms{0};
        std::vector<BinaryContentEventPtr> events;
        uint64_t ticks = 0;
        uint8_t runningStatus = 0;
        uint8_t runningChannel = 0;
        std::size_t pos = 0;
        while (pos < chunk_.size()) {
            auto event = std::make_shared<BinaryContentEvent>();
            int deltaBytes = 0;
            const uint32_t delta = readDelta(chunk_, pos, deltaBytes);
            // The reader leaves pos alone and reports its length through deltaBytes, so the
            // message starts only after this step.
            pos += static_cast<std::size_t>(deltaBytes);
            // sampleTime and deltaTime start out equal; CombineTracks later rewrites sampleTime
            // only.
            event->sampleTime = delta;
            event->deltaTime = delta;
            ticks += delta;
            event->deltaTimeFromStart = ticks;

            const uint8_t first = At(pos);
            std::size_t s = 0;
            uint8_t status = 0;
            uint8_t channel = 0;
            if (first >= 0x80) {
                s = pos;
                // FF is kept whole so that meta events stay apart from the system statuses F0..FE,
                // which all collapse to F0.
                status = first == 0xFF ? uint8_t{0xFF} : static_cast<uint8_t>(first & 0xF0);
                channel = static_cast<uint8_t>(first & 0x0F);
            } else {
                // The first event of a track has nothing to run on.
                if (runningStatus == 0) throw MidiFormatError("Missing status byte");
                // s is where the status byte would stand, so Dispatch finds the data at s + 1 in
                // both cases. With a data byte at 11 and no status before it, s is 10, the key is
                // read at 11, the velocity at 12, and the next event starts at 13.
                s = pos - 1;
                status = runningStatus;
                channel = runningChannel;
            }
            runningStatus = status;
            runningChannel = channel;

            pos = Dispatch(*event, status, channel, s, programs, drumPrograms);
            track_.totalTime += event->sampleTime;
            events.push_back(std::move(event));
        }
        track_.programs = std::move(programs);
        track_.drumPrograms = std::move(drumPrograms);
        track_.midiEvents = std::move(events);
    }

private:
    uint8_t At(std::size_t index) const {
        if (index >= chunk_.size()) OutOfRange();
        return chunk_[index];
    }

    std::span<const uint8_t> Range(std::size_t start, std::size_t count) const {
        // Testing start first keeps the subtraction from wrapping below zero. A start equal to the
        // size passes with a count of 0 and gives an empty span.
        if (start > chunk_.size() || count > chunk_.size() - start) OutOfRange();
        return chunk_.subspan(start, count);
    }

    // Fills the event from the message at s and returns the position of the next event. Data bytes
    // go through At or Range, so a message cut off by the end of the chunk fails the load.
    std::size_t Dispatch(BinaryContentEvent& e, uint8_t status, uint8_t channel, std::size_t s,
                         std::vector<uint8_t>& programs, std::vector<uint8_t>& drumPrograms) {
        switch (status) {
            case 0x80:
            case 0x90: {
                const uint8_t key = At(s + 1);
                const uint8_t velocity = At(s + 2);
                if (status == 0x90) ++track_.notesPlayed;
                e.midiChannelEvent =
                    status == 0x90 && velocity != 0 ? MidiChannelEvent::Note_On : MidiChannelEvent::Note_Off;
                e.channel = channel;
                e.parameter1 = key;
                e.parameter2 = velocity;
                e.Parameters[0] = channel;
                e.Parameters[1] = key;
                e.Parameters[2] = velocity;
                return s + 3;
            }
            case 0xA0:
            case 0xB0:
            case 0xE0: {
                const uint8_t d1 = At(s + 1);
                const uint8_t d2 = At(s + 2);
                e.channel = channel;
                e.parameter1 = d1;
                e.parameter2 = d2;
                e.Parameters[0] = channel;
                if (status == 0xA0) {
                    e.midiChannelEvent = MidiChannelEvent::Note_Aftertouch;
                } else if (status == 0xB0) {
                    e.midiChannelEvent = MidiChannelEvent::Controller;
                    e.Parameters[1] = d1;
                    e.Parameters[2] = d2;
                } else {
                    e.midiChannelEvent = MidiChannelEvent::Pitch_Bend;
                    // Joins two 7-bit halves, high part in d2, and scales them around the centre
                    // 8192. Bytes 00 40 (d1 = 0, d2 = 64) give 0.0, 00 00 give -1.0, and 7F 7F
                    // give 8191 / 8192, just under 1.0.
                    e.Parameters[1] = ((d2 * 128.0 + d1) - 8192.0) / 8192.0;
                }
                return s + 3;
            }
            case 0xC0: {
                const uint8_t program = At(s + 1);
                e.midiChannelEvent = MidiChannelEvent::Program_Change;
                e.channel = channel;
                e.parameter1 = program;
                e.Parameters[0] = channel;
                e.Parameters[1] = program;
                // Channels count from 0 here, so 9 is MIDI channel 10, the percussion channel of
                // General MIDI.
                AddProgram(channel == 9 ? drumPrograms : programs, program);
                return s + 2;
            }
            case 0xD0: {
                e.midiChannelEvent = MidiChannelEvent::Channel_Aftertouch;
                e.channel = channel;
                e.parameter1 = At(s + 1);
                e.Parameters[0] = channel;
                return s + 2;
            }
            case 0xF0: {
                // System events are skipped up to and including the next F7, searching from s.
                const auto rest = Range(s, chunk_.size() - s);
                const auto end = std::find(rest.begin(), rest.end(), uint8_t{0xF7});
                if (end == rest.end()) OutOfRange();
                return s + static_cast<std::size_t>(end - rest.begin()) + 1;
            }
            case 0xFF:
                return Meta(e, s);
            default:
                OutOfRange();  // unreachable: status is always 0x80..0xF0 or 0xFF
        }
    }

    // Handles FF, type, length, data, with s at the FF position and the length taken from a single
    // byte (0 to 255). Types that break out of the switch continue at s + 3 + len; types 20, 2F
    // and 51 return a fixed distance instead.
    std::size_t Meta(BinaryContentEvent& e, std::size_t s) {
        const uint8_t type = At(s + 1);
        const uint8_t len = At(s + 2);
        const std::size_t next = s + 3 + len;
        // Decodes only when called, so the bounds check on the data applies just to the types that
        // use it as text.
        auto text = [&] { return DecodeUtf8(Range(s + 3, len)); };
        switch (type) {
            case 0x00:
                e.midiMetaEvent = MidiMetaEvent::Sequence_Number;
                break;
            case 0x01:
            case 0x02:
            case 0x03: {
                e.midiMetaEvent = type == 0x01   ? MidiMetaEvent::Text_Event
                                  : type == 0x02 ? MidiMetaEvent::Copyright_Notice
                                                 : MidiMetaEvent::Sequence_Or_Track_Name;
                e.parameter1 = len;
                e.Parameters[0] = len;
                e.Parameters[1] = text();
                // The std::get relies on text() having been stored as a std::string on the line
                // before. A later name in the same track replaces an earlier one.
                if (type == 0x03) track_.trackName = std::get<std::string>(e.Parameters[1]);
                break;
            }
            case 0x04:
            case 0x05:
            case 0x06:
            case 0x07: {
                // Indexed by type - 0x04, so the order must follow the type numbers: 06 picks
                // entry 2, Marker_Text.
                static constexpr MidiMetaEvent kTypes[] = {
                    MidiMetaEvent::Instrument_Name, MidiMetaEvent::Lyric_Text, MidiMetaEvent::Marker_Text,
                    MidiMetaEvent::Cue_Point};
                e.midiMetaEvent = kTypes[type - 0x04];
                e.Parameters[0] = text();
                const auto& value = std::get<std::string>(e.Parameters[0]);
                if (type == 0x05) track_.lyricText = value;
                if (type == 0x06) track_.markerText = value;
                break;
            }
            case 0x20:
                e.midiMetaEvent = MidiMetaEvent::Midi_Channel_Prefix_Assignment;
                e.parameter1 = len;
                e.Parameters[0] = len;
                e.Parameters[1] = At(s + 3);
                return s + 4;
            case 0x2F:
                e.midiMetaEvent = MidiMetaEvent::End_of_Track;
                // Does not stop the parse by itself; Run continues until pos reaches the end of
                // the chunk.
                return s + 3;
            case 0x51: {
                const auto b = Range(s + 3, 3);
                e.midiMetaEvent = MidiMetaEvent::Tempo;
                e.Parameters[4] = len;
                // Three bytes, high first, give microseconds per quarter note: 07 A1 20 is 500000.
                // The value must stay a uint32_t, since ContentNoteGenerator reads this slot with
                // std::get<uint32_t>.
                e.Parameters[0] = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | uint32_t{b[2]};
                return s + 6;
            }
            case 0x54:
            case 0x58:
            case 0x59: {
                e.midiMetaEvent = type == 0x54   ? MidiMetaEvent::Smpte_Offset
                                  : type == 0x58 ? MidiMetaEvent::Time_Signature
                                                 : MidiMetaEvent::Key_Signature;
                // Only the first k bytes are read; the rest may lie past the chunk (which ends it).
                const std::size_t k = std::min<std::size_t>(len, 4);
                const auto data = Range(s + 3, k);
                for (std::size_t i = 0; i < k; ++i) e.Parameters[i] = data[i];
                break;
            }
            case 0x7F: {
                const auto data = Range(s + 3, len);
                e.midiMetaEvent = MidiMetaEvent::Sequencer_Specific_Event;
                e.Parameters[4] = len;
                // Copies the bytes, because the chunk is only a view of the caller's buffer and
                // the event can outlive it.
                e.Parameters[0] = std::vector<uint8_t>(data.begin(), data.end());
                break;
            }
            default:
                break;
        }
        // A length that points past the chunk ends the track after this event.
        return next;
    }

    std::span<const uint8_t> chunk_;
    BinaryContentTrack& track_;
};

}  // namespace

// what() is the same text for every failure; the cause is kept apart in inner_.
MidiLoadError::MidiLoadError(std::string inner)
    : std::runtime_error("Midi Failed to Load!"), inner_(std::move(inner)) {}

BinaryContentFile::BinaryContentFile(std::span<const uint8_t> byteArray) {
    try {
        loadStream(byteArray);
    } catch (const std::exception& e) {
        // Other std::exception types, such as a failed allocation, are converted here as well, so
        // callers need to catch only MidiLoadError.
        throw MidiLoadError(e.what());
    }
}

// Reads a variable-length number, seven bits a byte with the high bit meaning that more follow. 81
// 48 gives (1 << 7) | 72 = 200 with numOfBytes 2. Four bytes are the limit, so the largest value
// is 268435455; a fourth byte that still asks for more fails. numOfBytes is written only on
// success.
uint32_t BinaryContentFile::ReadDeltaTime(std::span<const uint8_t> data, std::size_t currentIndex,
                                          int& numOfBytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t index = currentIndex + static_cast<std::size_t>(i);
        if (index >= data.size()) OutOfRange();
        const uint8_t b = data[index];
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0) {
            numOfBytes = i + 1;
            return value;
        }
    }
    throw MidiFormatError("Invalid Var Int");
}

void BinaryContentFile::loadStream(std::span<const uint8_t> stream) {
    StreamReader reader(stream);
    if (!reader.TagIs("MThd")) throw MidiFormatError("Not a valid midi file!");
    reader.ReadU32();  // the header length is not honoured: the header is always 6 bytes
    BinaryContentHeader header;
    header.setMidiFormat(reader.ReadU16());
    // Read as signed, so counts from 8000 up turn negative and, like 0, end the load below with no
    // tracks and no error.
    const auto trackCount = static_cast<int16_t>(reader.ReadU16());
    const uint16_t division = reader.ReadU16();
    // Bit 15 picks the time format and the lower 15 bits are stored as the tick count: 01E0 gives
    // TicksPerBeat with 480.
    header.deltaTicksPerQuarterNote = division & 0x7FFF;
    header.TimeFormat =
        (division & 0x8000) != 0 ? MidiTimeFormat::FamesPerSecond : MidiTimeFormat::TicksPerBeat;
    // Stored before the early return, because MidiHeader() dereferences it even for a file without
    // tracks.
    mheader = header;
    if (trackCount < 1) return;

    // Reserve only what the remaining bytes could hold; a short file fails at its first missing tag.
    tracks.reserve(std::min<std::size_t>(static_cast<std::size_t>(trackCount),
                                         reader.Remaining() / kMinTrackChunkBytes + 1));
    for (int16_t i = 0; i < trackCount; ++i) {
        if (!reader.TagIs("MTrk")) throw MidiFormatError("Invalid track!");
        const auto length = static_cast<int32_t>(reader.ReadU32());
        if (length < 0) OutOfRange();
        // Taking the chunk moves the reader to the next tag at once, so the next track is found by
        // the declared length and not by where the events end.
        const auto chunk = reader.Take(static_cast<std::size_t>(length));
        BinaryContentTrack track;
        TrackParser(chunk, track).Run(&BinaryContentFile::ReadDeltaTime);
        tracks.push_back(std::move(track));
    }
}

std::vector<BinaryContentEventPtr> BinaryContentFile::getAllMidiEventsofType(
    MidiChannelEvent eventChannelType, MidiMetaEvent eventMetaType, bool isRequireOriginal) const {
    std::vector<BinaryContentEventPtr> found;
    auto scan = [&](const BinaryContentTrack& track) {
        for (const auto& e : track.midiEvents) {
            // Both types must match, so a tempo search passes None as the channel type. The result
            // shares the stored events, and their sampleTime reflects a merge if one has run.
            if (e->midiChannelEvent == eventChannelType && e->midiMetaEvent == eventMetaType)
                found.push_back(e);
        }
    };
    if (isRequireOriginal || !combinedTrack) {
        for (const auto& track : tracks) scan(track);
    } else {
        scan(*combinedTrack);
    }
    return found;
}

void BinaryContentFile::CombineTracks() {
    // A second run would take the rewritten sampleTime values for the original deltas, so an
    // existing result is kept. With fewer than two tracks combinedTrack stays empty.
    if (combinedTrack || tracks.size() < 2) return;
    BinaryContentTrack combined;
    std::size_t eventCount = 0;
    for (const auto& track : tracks) {
        for (uint8_t p : track.programs) AddProgram(combined.programs, p);
        for (uint8_t p : track.drumPrograms) AddProgram(combined.drumPrograms, p);
        combined.notesPlayed += track.notesPlayed;
        eventCount += track.midiEvents.size();
    }

    // Absolute ticks per track (each list is already in tick order), then a k-way merge whose
    // ties go to the lower track index: the same order as filing every event under its tick and
    // walking the ticks ascending.
    std::vector<std::vector<uint64_t>> ticks(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        ticks[t].reserve(tracks[t].midiEvents.size());
        uint64_t tick = 0;
        for (const auto& e : tracks[t].midiEvents) {
            tick += e->sampleTime;
            // This value is provisional; the merge overwrites it. The merge reads the 64-bit copy
            // in ticks, so narrowing the running total here cannot disturb the order.
            e->sampleTime = static_cast<uint32_t>(tick);
            ticks[t].push_back(tick);
        }
    }
    struct Head {
        uint64_t tick;
        std::size_t track;
        std::size_t index;
    };
    // The standard heap functions keep the largest element on top, so the comparison is reversed
    // to bring up the earliest tick.
    auto later = [](const Head& a, const Head& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    };
    std::vector<Head> heap;
    heap.reserve(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!ticks[t].empty()) heap.push_back({ticks[t][0], t, 0});
    }
    std::make_heap(heap.begin(), heap.end(), later);

    combined.midiEvents.reserve(eventCount);
    uint64_t previous = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Head head = heap.back();
        heap.pop_back();
        const auto& event = tracks[head.track].midiEvents[head.index];
        // Deltas 0, 100 in track 0 and 50, 50 in track 1 become ticks 0, 100 and 50, 100. They
        // merge as 0, 50, 100, 100 with new deltas 0, 50, 50, 0. A gap is never larger than the
        // event's own parsed delta, so it fits in 32 bits.
        event->sampleTime = static_cast<uint32_t>(head.tick - previous);
        previous = head.tick;
        combined.totalTime += event->sampleTime;
        combined.midiEvents.push_back(event);
        // The heap holds at most one entry for each track; the track's next event enters only
        // after its predecessor has left, which keeps the order within a track.
        if (++head.index < ticks[head.track].size()) {
            head.tick = ticks[head.track][head.index];
            heap.push_back(head);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    combinedTrack = std::move(combined);
}

// Returns a reference to the member, valid only as long as this object. The first call on a file
// with several tracks changes the sampleTime of the shared events.
const std::optional<BinaryContentTrack>& BinaryContentFile::CombinedTrack() {
    if (!combinedTrack) CombineTracks();
    return combinedTrack;
}

void BinaryContentFile::MicroSecondsPerQuarterNote(uint32_t value) {
    MPQN = value;
    // Integer division drops the fraction: 500000 gives 120, and 700000 gives 85. Zero is caught
    // first to avoid dividing by it.
    BPM = value == 0 ? 0 : 60000000u / value;
}

}  // namespace Kelmora::Synth::BinaryContent
