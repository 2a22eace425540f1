#pragma once

#include <cstdint>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Vector3.hpp"

namespace Lumenrun {

enum class ZoneType : int32_t { NORMAL = 0, PERFECT = 1, FAKE = 2 };

// Marks a tile's zone on scene objects; nothing in the gameplay reads it.
class DataTile : public Engine::Component {
public:
    ZoneType Type = ZoneType::NORMAL;
};

// Marks where a spawned object ends up; nothing in the gameplay reads it.
class DataSpawnanble : public Engine::Component {
public:
    Engine::Vector3 EndPosition;
};

}  // namespace Lumenrun
