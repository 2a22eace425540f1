#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Engine {
class GameObject;
class ParticleSystem;
}  // namespace Engine

namespace Lumenrun {

class IEqualizer;  // the equalizer display component of the effects

enum class BackgroundType : int32_t {
    TRIANGLES = 0,
    WHITE_SPHERE = 1,
    SNOWFLAKE = 2,
    WALLS = 3,
    DONUTS = 4,
    STANDARD_EQ = 5,
    CIRCLE_EQ = 6,
};

std::string_view BackgroundTypeName(BackgroundType type);
// A member's name or number; none for anything else.
std::optional<BackgroundType> ParseBackgroundType(std::string_view text);

struct LevelBackground {
    int32_t LevelIndex = 0;
    BackgroundType Background = BackgroundType::TRIANGLES;
};

// The scene objects of one background theme (listed in the scene; not owned here).
struct BackgroundConfig {
    BackgroundType Type = BackgroundType::TRIANGLES;
    std::vector<Engine::ParticleSystem*> ParticleSystems;
    std::vector<IEqualizer*> Equalizers;
    std::vector<Engine::GameObject*> OtherObjects;
};

// The backgrounds chosen for particular levels.
class BackgroundSettings {
public:
    std::vector<LevelBackground> Backgrounds;

    bool HasBackground(int32_t levelIndex) const;
    // The first matching record's background; false and STANDARD_EQ when none matches.
    bool TryToFindBackground(int32_t levelIndex, BackgroundType& background) const;
};

}  // namespace Lumenrun
