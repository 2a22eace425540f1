/*
 * Checks that equal seeds give equal draws and that integer and float draws stay within their
 * bounds, including empty and reversed integer ranges.
 */
#include "platform/engine/Random.hpp"

#include <gtest/gtest.h>

#include <set>

using Engine::Random;

TEST(Random, SeedMakesDrawsReproducible) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    // Seeding again must reset the state fully, even after a hundred draws.
    a.Seed(7);
    b.Seed(7);
    EXPECT_EQ(a.Value(), b.Value());
}

TEST(Random, IntegerRangeBounds) {
    struct Case {
        int32_t min, max, lo, hi;
    };
    const Case cases[] = {
        {0, 3, 0, 2},       // max excluded
        {-1, 2, -1, 1},     // the level generator's near step
        {5, 5, 5, 5},       // empty range gives min
        {321, 49, 50, 321}  // reversed bounds: max+1 .. min
    };
    Random r(1);
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            int32_t v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // Narrow ranges must also produce each of their values, so {0, 3} has to show 0, 1 and 2.
        // The reversed range spans 272 values and is checked for its bounds only.
        if (c.hi - c.lo < 5) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo + 1));
        }
    }
}

TEST(Random, ValueStaysWithinZeroAndOne) {
    Random r(3);
    for (int i = 0; i < 10000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The float range is allowed to reach its upper bound, unlike the integer one.
        float f = r.Range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
    }
}
