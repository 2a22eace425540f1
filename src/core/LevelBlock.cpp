/*
 * Maps block and batch types to their enumerator names as views of string literals, which stay
 * valid for the whole run.
 */
#include "core/LevelBlock.hpp"

namespace Lumenrun {

std::string_view BlockTypeName(BlockType type) {
    switch (type) {
        case BlockType::PLATFORM:
            return "PLATFORM";
        case BlockType::MOVE:
            return "MOVE";
        case BlockType::FAKE:
            return "FAKE";
        case BlockType::ORB:
            return "ORB";
        case BlockType::HOOP:
            return "HOOP";
    }
    // Reached only by a value outside the enumerators, such as a cast from 7.
    return "PLATFORM";
}

std::string_view BatchTypeName(BatchType type) {
    switch (type) {
        case BatchType::NONE:
            return "NONE";
        case BatchType::CROSS:
            return "CROSS";
        case BatchType::MOVE:
            return "MOVE";
        case BatchType::LONG_DARK:
            return "LONG_DARK";
        case BatchType::FAKE:
            return "FAKE";
    }
    // As above, a number with no enumerator reads as NONE.
    return "NONE";
}

}  // namespace Lumenrun
