/*
 * Tells callers whether this build has ads switched off and, when a video is missing, informs both
 * the player and analytics.
 */
#include "presentation/RewardedOffers.hpp"

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/GameInitialManager.hpp"

namespace Lumenrun {

bool AdsUnavailableHere() {
    const GameInitialManager* manager = GameInitialManager::Current();
    // Without a manager the answer is false, so callers go on to the normal video path.
    return manager != nullptr && !manager->adsEnabled;
}

void RewardedVideoNotLoaded(Engine::Context& context, std::string_view placement,
                            std::optional<bool> cooldown) {
    context.Signals().Send(SignalShowToast(ConstantMessages::REWARDED_VIDEO_NOT_LOADED));
    // Tests presence, not truth: a cooldown of false is still passed on.
    if (cooldown)
        GameTools::AnalyticsHelper::EventRewardedVideoPlacement(placement, false, *cooldown);
    else
        GameTools::AnalyticsHelper::EventRewardedVideoPlacement(placement, false);
}

}  // namespace Lumenrun
