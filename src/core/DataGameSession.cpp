/*
 * Derives level progress from the lane position and level length, and resets the run's counters.
 */
#include "core/DataGameSession.hpp"

#include "core/Tools.hpp"

namespace Lumenrun {

float DataGameSession::LevelProgress01() const {
    return Common::Tools::Percent01(CurrentPlaybackPosition, CompleteAudioLength);
}

float DataGameSession::LevelProgress() const {
    return Common::Tools::Percent(CurrentPlaybackPosition, CompleteAudioLength);
}

void DataGameSession::Clear() {
    Score = 0;
    // The neutral multiplier is 1, matching the field's initial value.
    Multiplier = 1;
    PerfectBeatCount = 0;
    CollectedOrbsCount = 0;
}

}  // namespace Lumenrun
