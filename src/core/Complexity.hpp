#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/Vector3.hpp"

namespace Lumenrun {

enum class Complexity : int32_t { EASY = 0, NORMAL = 1, HARD = 2 };

std::string_view ComplexityName(Complexity complexity);
// Accepts a member's name ("EASY") or its number ("0").
std::optional<Complexity> ParseComplexity(std::string_view text);

// Tuning of one complexity level. Chances are probabilities 0..1.
struct ComplexitySettings {
    Lumenrun::Complexity Complexity = Lumenrun::Complexity::EASY;
    // The x component is the tile width factor.
    Engine::Vector3 PlatformScale{1.0f, 1.0f, 1.0f};
    float LongDarkChance = 0.0f;
    float MovePlatformChance = 0.0f;
    float FakePlatformChance = 0.0f;
    int32_t BatchSize = 0;
    float CrossPlatformBatchChance = 0.0f;
    float LongDarkPlatformBatchChance = 0.0f;
    float MovePlatformBatchChance = 0.0f;
    float FakePlatformBatchChance = 0.0f;
    // The farthest a simple or sliding tile may be placed from the tile before it, in lateral
    // positions; 0 (a fresh asset) lets it take any position. Cross batches are not limited.
    int32_t MaxStepChange = 0;
};

// Settings asset: the tuning per complexity level.
struct ComplexityConfig {
    std::vector<ComplexitySettings> Complexities;

    // The first settings, in list order, for `complexity`; null when there are none.
    const ComplexitySettings* GetSettingsBy(Lumenrun::Complexity complexity) const;
};

}  // namespace Lumenrun
