/*
 * Random draws forwarded to the current engine context's generator.
 */
#include <algorithm>
#include <cmath>

#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Random.hpp"

namespace Common {

Engine::Random& Tools::Random() {
    return Engine::Context::Current().Rng();
}

void Tools::SeedRandom(uint64_t seed) {
    Random().Seed(seed);
}

float Tools::RandomValue() {
    return Random().Value();
}

int32_t Tools::RandomRange(int32_t minInclusive, int32_t maxExclusive) {
    return Random().Range(minInclusive, maxExclusive);
}

bool Tools::Chance(float chance) {
    // NaN is tested first because std::clamp would return it unchanged.
    const float p = std::isnan(chance) ? 0.0f : std::clamp(chance, 0.0f, 1.0f);
    // A number is drawn even for chance 0, so the sequence advances equally for every chance.
    return p > RandomValue();
}

}  // namespace Common
