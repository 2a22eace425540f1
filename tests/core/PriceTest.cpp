/*
 * Checks that a price starts as zero SCORE, that copies are independent, and that each type's name
 * converts back to the same type.
 */
#include "core/Price.hpp"

#include <gtest/gtest.h>

using Lumenrun::Price;

TEST(Price, ConstructorsAndNames) {
    Price empty;
    EXPECT_EQ(empty.PriceType, Price::Type::SCORE);
    EXPECT_EQ(empty.Value, 0);

    Price orbs(Price::Type::ORBS, 200);
    Price copy(orbs);
    copy.Value = 5;
    EXPECT_EQ(orbs.Value, 200);
    EXPECT_EQ(copy.PriceType, Price::Type::ORBS);

    for (auto type : {Price::Type::SCORE, Price::Type::ORBS, Price::Type::ADS}) {
        EXPECT_EQ(Price::TypeFromName(Price::TypeName(type)), type);
    }
    // Names are matched with their case, and an unknown one gives an empty optional rather than a
    // default type.
    EXPECT_FALSE(Price::TypeFromName("orbs").has_value());
}
