/*
 * Maps difficulties to names and back through one table indexed by the enum value, so the table
 * must keep the enum's order.
 */
#include "core/Difficulty.hpp"

#include <array>

namespace Kelmora::Data {
namespace {

constexpr std::array<std::string_view, 5> kNames{"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"};

}  // namespace

std::string_view DifficultyName(Difficulty difficulty) {
    const auto index = static_cast<std::size_t>(difficulty);
    // A negative value becomes a huge index in the cast, so it too yields "NUM_TYPE".
    return index < kNames.size() ? kNames[index] : std::string_view("NUM_TYPE");
}

std::optional<Difficulty> DifficultyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Difficulty>(i);
    }
    return std::nullopt;
}

}  // namespace Kelmora::Data
