#pragma once

#include <nlohmann/json.hpp>

#include "core/NoteData.hpp"

namespace Kelmora::Data {

// One note as a JSON object with the record's field names; `type` is the member's name.
nlohmann::json NoteToJson(const NoteData& note);

// The notes in list order as a JSON array (the tool's note-list format). Null entries are skipped.
nlohmann::json NotesToJson(const NoteList& notes);

}  // namespace Kelmora::Data
