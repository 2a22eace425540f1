// A house-ads provider: the native calls behind the cross promotion, and hooks the provider raises
// for the plugin's events (parameterless actions; an unset hook is skipped).
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Routine.hpp"

namespace Kelmora::CrossPromotion {

class InHouseCrossPromotionProvider {
public:
    using Action = std::function<void()>;

    virtual ~InHouseCrossPromotionProvider() = default;

    Action OnInitIntertitialAds;
    Action OnInterstitialRequest;
    Action OnInterstitialRequestFailed;
    Action OnInterstitialRequestSuccess;
    Action OnInterstitialShowSuccess;
    Action OnInterstitialClosed;
    Action OnInterstitialEnd;
    Action OnInterstitialClicked;
    Action OnInitRewardAds;
    Action OnRewardVideoRequest;
    Action OnRewardVideoShowSuccess;
    Action OnRewardVideoClosed;
    Action OnRewardedVideoAdsRequestSuccess;
    Action OnRewardedVideoAdEnded;
    Action OnRewardedVideoAdRequestFailed;
    Action OnRewardedVideoAdClicked;

    virtual std::string Name() const = 0;
    // The activation call with the activation text.
    virtual void ActiveOrvik(const std::string& parmas) = 0;
    // The initialisation routine; started on the component that owns the provider.
    virtual Engine::Routine Initialize() = 0;
    virtual void OnApplicationPaused(bool isPaused) = 0;
    virtual void OnEnabled() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardVideo() = 0;
    virtual void ShowBanner() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual bool IsRewardVideoReady() const = 0;

protected:
    static void Raise(const Action& hook) {
        if (hook) hook();
    }
};

}  // namespace Kelmora::CrossPromotion
