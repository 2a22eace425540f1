/*
 * Checks curves built from keyframes of time, value, incoming and outgoing tangent, by comparing
 * Evaluate with values worked out by hand.
 */
#include "platform/engine/AnimationCurve.hpp"

#include <gtest/gtest.h>

#include <limits>

using Engine::AnimationCurve;
using Engine::Keyframe;

TEST(AnimationCurve, HermiteBetweenKeysAndClampedOutside) {
    // Tangents chosen so that the curve is exactly 4.8 t (1 - t).
    AnimationCurve curve({{0.0f, 0.0f, 0.0f, 4.8f}, {0.5f, 1.2f, 0.0f, 0.0f}, {1.0f, 0.0f, -4.8f, 0.0f}});
    // At t = 0.25 the expected value is 4.8 * 0.25 * 0.75 = 0.9.
    for (float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.9f}) {
        EXPECT_NEAR(curve.Evaluate(t), 4.8f * t * (1.0f - t), 1e-5f) << t;
    }
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(7.0f), 0.0f);
    // NaN compares false with every key time, so it needs a defined result too.
    EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(AnimationCurve, EmptyAndSingleKey) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
    // A lone key gives its value at any time; its tangents of 1 do not extrapolate.
    EXPECT_EQ(AnimationCurve({{0.3f, 2.0f, 1.0f, 1.0f}}).Evaluate(0.9f), 2.0f);
}

TEST(AnimationCurve, KeysOutOfOrderAreSorted) {
    AnimationCurve curve({{1.0f, 3.0f, 0, 0}, {0.0f, 1.0f, 0, 0}});
    EXPECT_FLOAT_EQ(curve.keys().front().time, 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2.0f);  // flat tangents: smoothstep midpoint
}
