/*
 * Draws uniform integers and floats from one engine, so the order of calls decides which values a
 * given seed yields.
 */
#include "platform/engine/Random.hpp"

namespace Engine {

Random::Random() : engine_(std::random_device{}()) {}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    // Returns without drawing, so the engine's sequence does not advance.
    if (minInclusive == maxExclusive) return minInclusive;
    // Worked out in 64 bits, because maxExclusive - 1 would overflow at the lowest int32. Range(5,
    // 2) takes the branch below and draws from 3 to 5.
    int64_t lo = minInclusive, hi = int64_t{maxExclusive} - 1;
    if (maxExclusive < minInclusive) {
        lo = int64_t{maxExclusive} + 1;
        hi = minInclusive;
    }
    std::uniform_int_distribution<int64_t> dist(lo, hi);
    return static_cast<int32_t>(dist(engine_));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1: both 0 and 1 reachable, every step exact in float.
    constexpr uint64_t steps = (uint64_t{1} << 24) - 1;
    return static_cast<float>(engine_() >> 40) / static_cast<float>(steps);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace Engine
