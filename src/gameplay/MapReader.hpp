#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/NoteData.hpp"

namespace Engine {
class Resources;
}

namespace GameTools {

// A note map line that is not a note: too few fields, or a field that does not parse.
class MapFormatError : public std::runtime_error {
public:
    MapFormatError(std::size_t line, const std::string& message);
    // 1-based number of the offending line.
    std::size_t Line() const { return line_; }

private:
    std::size_t line_;
};

// Reads note maps: text, one note per line (duration, type, isSlash, isShake, timeAppear,
// nodeID, stringIndex, noteOrder, numberNoteID). A line starting with "duration" is the header;
// blanks are removed before splitting at commas; a line with fewer than two fields is skipped.
class MapReader {
public:
    static constexpr const char* kMapsFolder = "Maps/";

    // The notes in file order. Throws MapFormatError for a line of two to eight fields or with a
    // field that does not parse; times must be finite.
    static Kelmora::Data::NoteList ReadMap(std::string_view csv);
    // The built-in note map "Maps/" + name. Throws std::runtime_error when there is none.
    static Kelmora::Data::NoteList ReadMap(const Engine::Resources& resources, const std::string& name);

    // Copies each note's stringIndex from secondLayer into the note at the same position of
    // firstLayer. Throws std::invalid_argument when the lists differ in length.
    static void MergeNotes(const Kelmora::Data::NoteList& firstLayer,
                           const Kelmora::Data::NoteList& secondLayer);
};

}  // namespace GameTools
