#pragma once

#include <cstdint>
#include <string>

namespace Kelmora::Utils {

// The mediator's reward kind.
enum class RewardType : int32_t { Ruby = 0, Energy = 1, Continue = 2, MultiplyRewards = 3, Custom = 4 };

// Why a full-screen ad is shown.
enum class ClickShowAdsType : int32_t { IntertitialAds = 0, RewardVideoAds = 1, NoRewardCallIntertitial = 2 };

enum class AdsBannerPosition : int32_t { TOP = 1, BOTTOM = 2 };

struct AdsBannerSize {
    int32_t width = 0;
    int32_t height = 0;
    std::string description;  // "CUSTOM" for an explicit size
};

}  // namespace Kelmora::Utils
