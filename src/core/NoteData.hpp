#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Kelmora::Data {

enum class NoteDataType : int32_t { Single = 0, Multi = 1, Slash = 2, Shake = 3 };

std::string_view NoteDataTypeName(NoteDataType type);

// One timed note of a song; shared by identity between the lists that hold it.
struct NoteData {
    float timeAppear = 0.0f;
    int32_t nodeID = 0;
    float duration = 0.0f;
    int32_t stringIndex = 0;
    int32_t noteOrder = 0;
    NoteDataType type = NoteDataType::Single;
    bool isSlash = false;
    bool isShake = false;
    int32_t numberNoteID = 0;
};

using NoteDataPtr = std::shared_ptr<NoteData>;
using NoteList = std::vector<NoteDataPtr>;

}  // namespace Kelmora::Data
