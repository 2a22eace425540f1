#include <algorithm>
#include <cmath>
#include <random>

#include "core/Tools.hpp"

namespace Common {

namespace {

// Stand-in for the engine's seedable generator until the game reaches it through the engine.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

void Tools::SeedRandom(uint64_t seed) {
    Generator().seed(seed);
}

float Tools::RandomValue() {
    constexpr uint64_t steps = (uint64_t{1} << 24) - 1;
    return static_cast<float>(Generator()() >> 40) / static_cast<float>(steps);
}

int32_t Tools::RandomRange(int32_t minInclusive, int32_t maxExclusive) {
    if (minInclusive >= maxExclusive) return minInclusive;
    std::uniform_int_distribution<int64_t> dist(minInclusive, int64_t{maxExclusive} - 1);
    return static_cast<int32_t>(dist(Generator()));
}

bool Tools::Chance(float chance) {
    const float p = std::isnan(chance) ? 0.0f : std::clamp(chance, 0.0f, 1.0f);
    return p > RandomValue();
}

}  // namespace Common
