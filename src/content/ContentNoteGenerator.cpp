/*
 * Turns the note events of a MIDI file into playable notes for one difficulty. The file is parsed,
 * its first tempo and its tick division give a fixed number of seconds per tick, and one pass over
 * the time-ordered events pairs each note-off with a pending note-on. Problems noticed here go to
 * OnError, while parse failures propagate as exceptions.
 */
#include "content/ContentNoteGenerator.hpp"

#include <memory>
#include <vector>

#include "content/BinaryContentFile.hpp"
#include "platform/engine/Log.hpp"

namespace Kelmora::Data {

using namespace Kelmora::Synth::BinaryContent;

// Note 74 lies in 72..76, index 1, so it gets the Difficulty of value 1; note 90 lies between two
// bands and gets Easy. The index is cast directly, so the bands must follow the order of the enum.
Difficulty ContentNoteGenerator::GetSuitableDifficulty(uint8_t note) {
    for (std::size_t i = 0; i < lowestNotes.size(); ++i) {
        if (note >= lowestNotes[i] && note <= highestNotes[i]) return static_cast<Difficulty>(i);
    }
    return Difficulty::Easy;
}

void ContentNoteGenerator::GenerateNotes(std::span<const uint8_t> source, Difficulty difficulty,
                                         const ProgressCallback& OnProgress,
                                         const CompleteCallback& OnComplete, const ErrorCallback& OnError) {
    if (source.empty()) {
        Engine::Log::Warning("Trying to parse note data from empty MIDI content, stopping progress...");
        if (OnError) OnError("MIDI file is empty");
        return;
    }

    BinaryContentFile file(source);

    const auto tempos = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, false);
    if (!tempos.empty()) {
        // Must run before secondsPerTick is computed, as it sets MPQN. Only the first tempo found
        // is used, for the whole song; without one the default of 500000 stays.
        file.MicroSecondsPerQuarterNote(std::get<uint32_t>(tempos.front()->Parameters[0]));
    }
    const int32_t ticksPerQuarter = file.MidiHeader().deltaTicksPerQuarterNote;
    if (ticksPerQuarter == 0) {
        // A zero division would time every note at infinity.
        if (OnError) OnError("MIDI file has no ticks per quarter note");
        return;
    }
    // With 500000 microseconds and 480 ticks per quarter note, a tick lasts 0.5 / 480, about
    // 0.00104 seconds, so tick 960 falls at 1 second.
    const float secondsPerTick =
        static_cast<float>(file.MPQN) / 1000000.0f / static_cast<float>(ticksPerQuarter);

    // A single track has no combined list; its own events are already in time order.
    const auto& combined = file.CombinedTrack();
    const std::vector<BinaryContentEventPtr> noEvents;
    const std::vector<BinaryContentEventPtr>& events =
        combined ? combined->midiEvents : (file.tracks.empty() ? noEvents : file.tracks.front().midiEvents);

    NoteList notes;
    // Pending note-ons per note number, most recent last.
    std::array<std::vector<const BinaryContentEvent*>, 256> pending;
    for (const auto& event : events) {
        if (!event->isChannelEvent()) continue;
        if (event->midiChannelEvent == MidiChannelEvent::Note_On) {
            pending[event->parameter1].push_back(event.get());
            continue;
        }
        if (event->midiChannelEvent != MidiChannelEvent::Note_Off) continue;

        auto& stack = pending[event->parameter1];
        if (stack.empty()) continue;  // nothing to pair with
        const BinaryContentEvent* on = stack.back();
        stack.pop_back();

        const uint8_t noteNumber = event->parameter1;
        // Tested only after the pop, so that the stacks stay balanced for notes of other
        // difficulties too.
        if (GetSuitableDifficulty(noteNumber) != difficulty) continue;

        // Uses the absolute tick and not sampleTime, which the merge has rewritten.
        const uint64_t ticks = event->deltaTimeFromStart > on->deltaTimeFromStart
                                   ? event->deltaTimeFromStart - on->deltaTimeFromStart
                                   : 0;
        auto note = std::make_shared<NoteData>();
        // At 480 ticks and 500000 microseconds per quarter note, 86 ticks give 0 and a Single
        // note, while 87 give about 0.09 seconds and a Multi note.
        note->duration = ticks > kMaxTapTicks ? secondsPerTick * static_cast<float>(ticks) : 0.0f;
        note->type = note->duration > 0.0f ? NoteDataType::Multi : NoteDataType::Single;
        note->nodeID = noteNumber;
        note->timeAppear = secondsPerTick * static_cast<float>(on->deltaTimeFromStart);
        // The pitch class chooses the lane: note 64 gives 64 % 12 = 4.
        note->stringIndex = noteNumber % 12;
        // Notes are numbered as their note-offs arrive, so this order can differ from that of
        // timeAppear.
        note->noteOrder = static_cast<int32_t>(notes.size());
        notes.push_back(std::move(note));
    }

    if (OnProgress) OnProgress(1.0f, notes);
    if (OnComplete) OnComplete(notes);
}

}  // namespace Kelmora::Data
