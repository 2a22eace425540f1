/*
 * Generates a time-ordered, numbered chart from MIDI bytes and prints note lists as
 * comma-separated text. ChartNotes gathers the generator's callback results in locals before it
 * sorts; NoteMapText keeps the order and numbers it is given. Both dereference each entry, so the
 * lists must hold no null pointers.
 */
#include "content/demo/SongChart.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "content/ContentNoteGenerator.hpp"

namespace Lumenrun::Demo {

using Kelmora::Data::ContentNoteGenerator;
using Kelmora::Data::Difficulty;
using Kelmora::Data::NoteList;

NoteList ChartNotes(std::span<const uint8_t> midi) {
    NoteList notes;
    std::string error;
    ContentNoteGenerator generator;
    generator.GenerateNotes(
        midi, Difficulty::SuperHard, {}, [&notes](const NoteList& result) { notes = result; },
        [&error](const std::string& message) { error = message; });
    // Thrown after the generator has returned, so the exception does not unwind through its
    // callback.
    if (!error.empty()) throw std::runtime_error(error);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a->timeAppear < b->timeAppear; });
    // Numbering must follow the sort: times 2.0, 1.0, 1.0 become 1.0, 1.0, 2.0 with numbers 0, 1,
    // 2, and the equal pair keeps the generator's order.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        notes[i]->noteOrder = static_cast<int32_t>(i);
        notes[i]->numberNoteID = static_cast<int32_t>(i);
    }
    return notes;
}

std::string NoteMapText(const NoteList& notes) {
    std::string text = "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    char line[160];
    for (const auto& note : notes) {
        std::snprintf(line, sizeof line, "%.6f,%s,%s,%s,%.6f,%d,%d,%d,%d\n",
                      static_cast<double>(note->duration),
                      std::string(Kelmora::Data::NoteDataTypeName(note->type)).c_str(),
                      note->isSlash ? "True" : "False", note->isShake ? "True" : "False",
                      static_cast<double>(note->timeAppear), note->nodeID, note->stringIndex, note->noteOrder,
                      note->numberNoteID);
        text += line;
    }
    return text;
}

}  // namespace Lumenrun::Demo
