#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelmora::Data {

// NUM_TYPE counts the difficulties; it is not one.
enum class Difficulty : int32_t {
    SuperEasy = 0,
    Easy = 1,
    Normal = 2,
    Advanced = 3,
    SuperHard = 4,
    NUM_TYPE = 5
};

std::string_view DifficultyName(Difficulty difficulty);
// A difficulty by its member name ("SuperEasy" ... "SuperHard"); NUM_TYPE and other texts give none.
std::optional<Difficulty> DifficultyFromName(std::string_view name);

}  // namespace Kelmora::Data
