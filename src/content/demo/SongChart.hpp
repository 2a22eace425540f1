#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/NoteData.hpp"

namespace Lumenrun::Demo {

// The chart of a demo song's MIDI file: the notes of the difficulty whose band holds the chart
// notes (120 a tile, 121 an orb, 122 a hoop, so the lane is the pick-up kind), from the content
// note generator, sorted by time, with `noteOrder` and `numberNoteID` counting 0, 1, 2, ...
// Throws Kelmora::Synth::BinaryContent::MidiLoadError for a file that does not parse and
// std::runtime_error for one the generator refuses.
Kelmora::Data::NoteList ChartNotes(std::span<const uint8_t> midi);

// The note map text of the notes: a header line, then one line of the nine fields per note.
std::string NoteMapText(const Kelmora::Data::NoteList& notes);

}  // namespace Lumenrun::Demo
