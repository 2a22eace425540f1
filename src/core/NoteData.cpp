/*
 * Gives each note type its name as a view of a string literal; a value outside the enumerators
 * reads as "Single".
 */
#include "core/NoteData.hpp"

namespace Kelmora::Data {

std::string_view NoteDataTypeName(NoteDataType type) {
    switch (type) {
        case NoteDataType::Single:
            return "Single";
        case NoteDataType::Multi:
            return "Multi";
        case NoteDataType::Slash:
            return "Slash";
        case NoteDataType::Shake:
            return "Shake";
    }
    return "Single";
}

}  // namespace Kelmora::Data
