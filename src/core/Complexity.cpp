/*
 * Converts complexity levels to and from text and finds the tuning for a level. ParseComplexity
 * compares against ComplexityName, so the spellings live in one place.
 */
#include "core/Complexity.hpp"

namespace Lumenrun {

std::string_view ComplexityName(Complexity complexity) {
    switch (complexity) {
        case Complexity::EASY:
            return "EASY";
        case Complexity::NORMAL:
            return "NORMAL";
        case Complexity::HARD:
            return "HARD";
    }
    return "EASY";
}

std::optional<Complexity> ParseComplexity(std::string_view text) {
    // The match is exact: "HARD" and "2" both give HARD, while "hard" or " 2" gives nullopt.
    for (Complexity c : {Complexity::EASY, Complexity::NORMAL, Complexity::HARD}) {
        if (text == ComplexityName(c)) return c;
    }
    if (text == "0") return Complexity::EASY;
    if (text == "1") return Complexity::NORMAL;
    if (text == "2") return Complexity::HARD;
    return std::nullopt;
}

const ComplexitySettings* ComplexityConfig::GetSettingsBy(Lumenrun::Complexity complexity) const {
    for (const ComplexitySettings& settings : Complexities) {
        if (settings.Complexity == complexity) return &settings;
    }
    // A found pointer refers into Complexities, so changing that vector can invalidate it.
    return nullptr;
}

}  // namespace Lumenrun
