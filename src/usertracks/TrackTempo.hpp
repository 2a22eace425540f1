// The tempo of a music file the player imports. Every import asks here, so the tempo tracker can
// be replaced in this one place.
#pragma once

#include <string>

#include "platform/engine/Routine.hpp"

namespace Engine {
class Component;
}

namespace Lumenrun {

// Starts, as a routine of `owner` (it stops with it), the analysis of `filename`
// (`DetectOwnTrackTempo`: the beat tracker, or the classic detector); when it is done,
// `SignalOnBpmDetected` goes out on the owner's context with the tempo (0: the file could not be
// read or gave no tempo).
Engine::RoutineId StartTempoDetection(Engine::Component& owner, std::string filename);

}  // namespace Lumenrun
