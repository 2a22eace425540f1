/*
 * Converts note records to JSON: NotesToJson walks the list and lets NoteToJson build the object
 * for each entry it keeps.
 */
#include "content/NoteJson.hpp"

#include <string>

namespace Kelmora::Data {

nlohmann::json NoteToJson(const NoteData& note) {
    // Floats widen to double exactly, so the text carries the record's single-precision value.
    return nlohmann::json{
        {"timeAppear", note.timeAppear},     {"nodeID", note.nodeID},
        {"duration", note.duration},         {"stringIndex", note.stringIndex},
        {"noteOrder", note.noteOrder},       {"type", std::string(NoteDataTypeName(note.type))},
        {"isSlash", note.isSlash},           {"isShake", note.isShake},
        {"numberNoteID", note.numberNoteID},
    };
}

nlohmann::json NotesToJson(const NoteList& notes) {
    // The explicit array makes a list that is empty or holds just nulls come out as []; a
    // default-constructed json value would be null.
    nlohmann::json array = nlohmann::json::array();
    for (const NoteDataPtr& note : notes) {
        if (note) array.push_back(NoteToJson(*note));
    }
    return array;
}

}  // namespace Kelmora::Data
