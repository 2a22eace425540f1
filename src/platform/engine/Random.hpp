// The engine's uniform random generator (one per `Engine::Context`; `--seed N` seeds it, so a
// headless run with a fixed frame duration and a seed is reproducible).
//
// - `Range(min, max)` on integers: uniform in min .. max-1. When max == min it returns min; when
//   max < min the bounds are taken the other way round, uniform in max+1 .. min.
// - `Range(min, max)` on floats and `Value()`: uniform with both ends included.
#pragma once

#include <cstdint>
#include <random>

namespace Engine {

class Random {
public:
    Random();  // seeded from the system's entropy source
    explicit Random(uint64_t seed) : engine_(seed) {}

    void Seed(uint64_t seed) { engine_.seed(seed); }

    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float Value();

    std::mt19937_64& Generator() { return engine_; }

private:
    std::mt19937_64 engine_;
};

}  // namespace Engine
