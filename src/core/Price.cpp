/*
 * Converts between price types and their upper-case names. A type outside the enumerators is named
 * "SCORE", whereas an unknown name gives none instead of a default.
 */
#include "core/Price.hpp"

namespace Lumenrun {

std::string_view Price::TypeName(Type type) {
    switch (type) {
        case Type::SCORE:
            return "SCORE";
        case Type::ORBS:
            return "ORBS";
        case Type::ADS:
            return "ADS";
    }
    return "SCORE";
}

std::optional<Price::Type> Price::TypeFromName(std::string_view name) {
    if (name == "SCORE") return Type::SCORE;
    if (name == "ORBS") return Type::ORBS;
    if (name == "ADS") return Type::ADS;
    return std::nullopt;
}

}  // namespace Lumenrun
