// What the play scene's effects show along the lane: nothing yet, the run over the tiles, or the
// flight through the hoop section.
#pragma once

#include <cstdint>

namespace Lumenrun {

enum class FXSceneState : int32_t { NONE = 0, MOVE = 1, HOOPS = 2 };

}  // namespace Lumenrun
