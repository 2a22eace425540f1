#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Vector3.hpp"

namespace Lumenrun {

// Kinds of level blocks; the first three are tiles the hero lands on.
enum class BlockType : int32_t { PLATFORM = 0, MOVE = 1, FAKE = 2, ORB = 3, HOOP = 4 };

// Kinds of runs of specially placed tiles the level generator produces.
enum class BatchType : int32_t { NONE = 0, CROSS = 1, MOVE = 2, LONG_DARK = 3, FAKE = 4 };

std::string_view BlockTypeName(BlockType type);
std::string_view BatchTypeName(BatchType type);

inline bool IsTileType(BlockType type) {
    return type == BlockType::PLATFORM || type == BlockType::MOVE || type == BlockType::FAKE;
}

// One element of a level, shared by identity between the generator, the track and its views.
struct LevelBlock {
    BlockType Type = BlockType::PLATFORM;
    // MOVE: where the tile starts its slide; FAKE: where the decoy tile stands.
    Engine::Vector3 StartPosition;
    // x lateral, y height, z distance along the lane.
    Engine::Vector3 Position;
    float Scale = 1.0f;
};

using LevelBlockPtr = std::shared_ptr<LevelBlock>;
using LevelBlocks = std::vector<LevelBlockPtr>;

}  // namespace Lumenrun
