#pragma once

#include <cstdint>
#include <string>

namespace GameTools {

// The report of one finished or failed level, passed field by field to the analytics events.
struct AnalyticsData {
    std::string TrackName;
    std::string SongId;
    int32_t LevelIndex = 0;
    int32_t IsUserTrack = 0;  // 1 or 0
    std::string UnlockReason;
    int32_t LevelProgress = 0;  // percent
    int32_t LevelScore = 0;
    int32_t Playtime = 0;         // seconds
    int32_t CollectCurrency = 0;  // orbs
    std::string DeathChallenge;
};

}  // namespace GameTools
