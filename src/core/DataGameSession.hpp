#pragma once

#include <cstdint>

#include "core/AnalyticsData.hpp"

namespace Lumenrun {

// The record of the current run, shared through the registry by the play scene and its interface.
class DataGameSession {
public:
    int64_t Score = 0;
    int32_t Multiplier = 1;
    int32_t PerfectBeatCount = 0;
    // Length of the level in lane units: song length in seconds x speed.
    float CompleteAudioLength = 0.0f;
    // The hero's distance along the lane, in lane units.
    float CurrentPlaybackPosition = 0.0f;
    int32_t CollectedOrbsCount = 0;
    GameTools::AnalyticsData LastKnownAnalyticsData;

    // Fraction of the level done, clamped to 0..1 (0 for a level of no length).
    float LevelProgress01() const;
    // The same fraction, not clamped (0 for a level of no length).
    float LevelProgress() const;
    void FinishLevel() { CurrentPlaybackPosition = CompleteAudioLength; }
    // Resets the run's counters; the lengths and the report stay.
    void Clear();
};

}  // namespace Lumenrun
