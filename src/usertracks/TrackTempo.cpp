/*
 * Hands the owner a detection routine built on the owner's own context, moving the file name into
 * it.
 */
#include "usertracks/TrackTempo.hpp"

#include "platform/engine/GameObject.hpp"
#include "usertracks/OwnTrackTempo.hpp"

namespace Lumenrun {

Engine::RoutineId StartTempoDetection(Engine::Component& owner, std::string filename) {
    return owner.StartRoutine(DetectOwnTrackTempo(owner.GetContext(), std::move(filename)));
}

}  // namespace Lumenrun
