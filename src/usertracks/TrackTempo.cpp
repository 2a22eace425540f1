#include "usertracks/TrackTempo.hpp"

#include "platform/engine/GameObject.hpp"
#include "usertracks/BPMDetector.hpp"

namespace Lumenrun {

Engine::RoutineId StartTempoDetection(Engine::Component& owner, std::string filename) {
    return owner.StartRoutine(
        BPMDetector::StartDetectingBPMFromFile(owner.GetContext(), std::move(filename), true));
}

}  // namespace Lumenrun
