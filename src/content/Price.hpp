#pragma once

#include <cstdint>

namespace Lumenrun {

// What unlocks a song or a skin.
struct Price {
    enum class Type : int32_t { SCORE = 0, ORBS = 1, ADS = 2 };

    Type PriceType = Type::SCORE;
    int32_t Value = 0;

    Price() = default;
    Price(Type priceType, int32_t value) : PriceType(priceType), Value(value) {}
    Price(const Price&) = default;
    Price& operator=(const Price&) = default;
    bool operator==(const Price&) const = default;
};

}  // namespace Lumenrun
