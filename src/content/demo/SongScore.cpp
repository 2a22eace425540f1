/*
 * Reads a MIDI file into notes timed in seconds. Each track is walked once: note-ons wait in a
 * queue for their channel and pitch, and a note-off closes the oldest waiting one. After the last
 * track the notes are sorted by start, an order the synthesizer's ducking relies on and its
 * per-note random seeds follow.
 */
#include "content/demo/SongScore.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "content/BinaryContentFile.hpp"

namespace Lumenrun::Demo {

using namespace Kelmora::Synth::BinaryContent;

Score Score::FromMidi(std::span<const uint8_t> midi) {
    BinaryContentFile file(midi);
    Score score;
    const auto tempos = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, true);
    // MIDI's default of 500000 microseconds a quarter note, 120 beats a minute, applies when there
    // is no tempo event. A tempo of 0 falls back to it too, as it is a divisor below.
    uint32_t mpqn = 500000;
    if (!tempos.empty()) mpqn = std::get<uint32_t>(tempos.front()->Parameters[0]);
    if (mpqn == 0) mpqn = 500000;
    score.bpm = 60000000.0 / mpqn;
    const int32_t ticksPerQuarter = file.MidiHeader().deltaTicksPerQuarterNote;
    // With 500000 and 480 ticks a quarter note, a tick lasts about 1.04 ms and tick 960 falls at
    // 1.0 s.
    const double secondsPerTick = ticksPerQuarter > 0 ? mpqn / 1e6 / ticksPerQuarter : 0.0;

    for (const auto& track : file.tracks) {
        // Programs and queues start afresh with each track, so a program change or a pending
        // note-on in one track has no effect on another.
        std::array<uint8_t, 16> program{};
        // Pending note-ons per channel and pitch, first in first out: the queue's live part starts
        // at its head index. Keys without notes allocate nothing.
        std::array<std::vector<std::pair<uint64_t, uint8_t>>, std::size_t{16} * 128> pending;
        std::array<std::size_t, std::size_t{16} * 128> head{};
        for (const auto& event : track.midiEvents) {
            if (!event->isChannelEvent()) continue;
            const uint8_t channel = event->channel & 0x0F;
            if (event->midiChannelEvent == MidiChannelEvent::Program_Change) {
                program[channel] = event->parameter1 & 0x7F;
                continue;
            }
            if (channel == kPickupChannel || channel == kTileChannel) continue;
            const std::size_t key = channel * std::size_t{128} + (event->parameter1 & 0x7F);
            auto& queue = pending[key];
            if (event->midiChannelEvent == MidiChannelEvent::Note_On) {
                queue.emplace_back(event->deltaTimeFromStart, event->parameter2);
            } else if (event->midiChannelEvent == MidiChannelEvent::Note_Off && head[key] < queue.size()) {
                // Ons at ticks 0 and 240 with offs at 480 and 720 give notes 0 to 480 and 240 to
                // 720. A note-on that meets no note-off yields no note.
                const auto [onTick, velocity] = queue[head[key]++];
                if (head[key] == queue.size()) {
                    queue.clear();
                    head[key] = 0;
                }
                ScoreNote note;
                note.start = static_cast<double>(onTick) * secondsPerTick;
                // The ticks are unsigned, so an off before its on would wrap to a huge length; min
                // makes it 0.
                note.length = static_cast<double>(event->deltaTimeFromStart -
                                                  std::min(onTick, event->deltaTimeFromStart)) *
                              secondsPerTick;
                note.channel = channel;
                note.pitch = event->parameter1 & 0x7F;
                note.velocity = velocity;
                note.program = program[channel];
                score.notes.push_back(note);
                score.seconds = std::max(score.seconds, note.start + note.length);
            }
        }
    }
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return score;
}

}  // namespace Lumenrun::Demo
