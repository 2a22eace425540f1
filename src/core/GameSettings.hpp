#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CatalogueLoading.hpp"
#include "core/Complexity.hpp"
#include "core/ContentPack.hpp"
#include "core/ScenesMap.hpp"
#include "core/SkinPack.hpp"
#include "platform/engine/AnimationCurve.hpp"

namespace Lumenrun {

// The designer-tuned settings asset. The initialisers are the values of a fresh asset; the
// authored asset (assets/settings/GameSettings.json, see SettingsAssets) overrides them.
class GameSettings {
public:
    int32_t RewardBallCount = 0;
    // The hero skins, in shop order.
    std::shared_ptr<Lumenrun::SkinPack> SkinPack;
    bool IsDebugContent = false;
    bool IsContentTool = false;
    // Resource path of the catalogue table shipped with the game; empty when none.
    std::string ContentCsvAsset;
    std::shared_ptr<ScenesMap> UI1;
    std::shared_ptr<ScenesMap> UI3;
    float MaxXAmplitude = 3.1f;
    int32_t XSteps = 5;
    float TubeFlyHeight = 1.5f;
    // Hop height over the hop fraction 0..1; empty (0 everywhere) in a fresh asset.
    Engine::AnimationCurve JumpCurve;
    float PlatformSize = 2.0f;
    float PlatformAmplitude = 2.5f;
    float AppearPlatformStep = 0.3f;
    // Lane units per beat.
    float PlatformStep = 8.0f;
    float OrbsChance = 0.05f;
    std::shared_ptr<ComplexityConfig> Complexities;
    // Complexity plan of songs from the third catalogue position on.
    std::vector<Lumenrun::Complexity> DefaultLevelDifficult;
    // Complexity plans by catalogue position (the level's trackIndex): an entry that is there and
    // not empty replaces the built-in choice for its position. Empty in a fresh asset.
    std::vector<std::vector<Lumenrun::Complexity>> LevelDifficultByIndex;
    float VisibilityDepthForward = 20.0f;
    float VisibilityDepthBack = 20.0f;
    float PerfectFadeInSpeed = 1.0f;
    float PerfectFadeOutSpeed = -0.5f;
    int32_t MultiplierStep = 5;
    float PerfectLineMaxVolume = 0.9f;
    int32_t PerfectStarPercentCondition = 97;
    float PerfectLowpassMin = 400.0f;
    float PerfectLowpassMax = 22000.0f;
    float PerfectLowpassInSpeed = 4000.0f;
    float PerfectLowpassOutSpeed = -5000.0f;
    int32_t StarScore = 5000;
    int32_t BallScore = 500;
    std::string PathSaves = "/game_data_v3";
    std::string FilebrowserTopDir = "/storage";
    int32_t TargetFrameRate = 120;
    float VolumeBell = 0.7f;
    bool IsForceEnglish = false;
    std::string URLPrivacyPolicy;
    bool IsAdMobDebug = true;
    // The song catalogue, filled on first use and then reused.
    std::shared_ptr<ContentPack> Content;

    // The catalogue, loaded on first use from `source` (see LoadContent): every song free when
    // IsDebugContent, renumbered from 1 when `isInit`. Throws CatalogueError when it does not load.
    ContentPack& GetContent(bool isInit, const CatalogueSource& source);
};

}  // namespace Lumenrun
