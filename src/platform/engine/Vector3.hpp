// The engine's 3-vector (x lateral, y height, z distance along the lane) lives with the other
// small value types.
#pragma once

#include "platform/engine/Math.hpp"
