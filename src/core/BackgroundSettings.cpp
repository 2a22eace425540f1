/*
 * Converts background types to and from text through one name table, and looks up a level's
 * background by scanning the records in order, so the first record for a level wins.
 */
#include "core/BackgroundSettings.hpp"

#include <array>
#include <string>

namespace Lumenrun {
namespace {

// Each name sits at its enum value, as both conversions use the index as the value.
constexpr std::array<std::string_view, 7> kNames = {"TRIANGLES", "WHITE_SPHERE", "SNOWFLAKE", "WALLS",
                                                    "DONUTS",    "STANDARD_EQ",  "CIRCLE_EQ"};

}  // namespace

std::string_view BackgroundTypeName(BackgroundType type) {
    // A negative value wraps to a huge size_t, so one comparison rejects both ends.
    auto i = static_cast<size_t>(type);
    return i < kNames.size() ? kNames[i] : std::string_view("STANDARD_EQ");
}

std::optional<BackgroundType> ParseBackgroundType(std::string_view text) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        // Matching is exact: "3" gives WALLS, "03" and "walls" nothing.
        if (kNames[i] == text || std::to_string(i) == text) return static_cast<BackgroundType>(i);
    }
    return std::nullopt;
}

bool BackgroundSettings::HasBackground(int32_t levelIndex) const {
    for (const LevelBackground& b : Backgrounds) {
        if (b.LevelIndex == levelIndex) return true;
    }
    return false;
}

bool BackgroundSettings::TryToFindBackground(int32_t levelIndex, BackgroundType& background) const {
    for (const LevelBackground& b : Backgrounds) {
        if (b.LevelIndex == levelIndex) {
            background = b.Background;
            return true;
        }
    }
    background = BackgroundType::STANDARD_EQ;
    return false;
}

}  // namespace Lumenrun
