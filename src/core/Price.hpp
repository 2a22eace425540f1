#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Lumenrun {

// What unlocks a song or a skin: progression (SCORE), an orb cost (ORBS) or a rewarded video (ADS).
class Price {
public:
    enum class Type : int32_t { SCORE = 0, ORBS = 1, ADS = 2 };

    Price() = default;
    Price(Type priceType, int32_t value) : PriceType(priceType), Value(value) {}
    Price(const Price& price) = default;
    Price& operator=(const Price& price) = default;

    // The member's name ("SCORE", "ORBS", "ADS").
    static std::string_view TypeName(Type type);
    // Parses a member's name (case-sensitive); none for any other text.
    static std::optional<Type> TypeFromName(std::string_view name);

    bool operator==(const Price& other) const = default;

    Type PriceType = Type::SCORE;
    int32_t Value = 0;
};

}  // namespace Lumenrun
