/*
 * Puts the game's ad requests to the AdHelper mediator and wraps the caller's two actions so that
 * an answer first restores the screen settings and then runs its action at most once. The two
 * actions of a rewarded request are guarded separately, whereas those of an interstitial also
 * share one flag per engine context. The wrappers hold the context by reference, so it must
 * outlive a pending ad.
 */
#include "services/Advertising.hpp"

#include <memory>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/AdHelper.hpp"

namespace Lumenrun {

using Kelmora::Utils::AdHelper;

namespace {

std::shared_ptr<GameSettings> Settings() {
    return Common::InstanceBox::Get<GameSettings>();
}

}  // namespace

void Advertising::ReturnSettings(Engine::Context& context) {
    context.GetTime().SetKeepScreenAwake(true);
    const auto settings = Settings();
    context.GetTime().SetTargetFrameRate(settings ? settings->TargetFrameRate
                                                  : GameSettings{}.TargetFrameRate);
}

bool Advertising::IsRewardedVideoLoaded() {
    AdHelper* mediator = AdHelper::Instance();
    return mediator != nullptr && mediator->RewardVideoAvailable();
}

void Advertising::ShowRewardVideo(Engine::Context& context, Action onWatched, Action onFailed) {
    AdHelper* mediator = AdHelper::Instance();
    if (mediator == nullptr) {
        Engine::Log::Error("Advertising: no ad mediator; the rewarded video is not shown");
        return;
    }
    // Each wrapper restores the screen, calls its action once and forgets it.
    auto wrap = [&context](Action action) {
        auto held = std::make_shared<Action>(std::move(action));
        return [&context, held] {
            ReturnSettings(context);
            // The action is taken out before it runs, so a repeated answer, even from inside the
            // action, finds nothing to call. A moved-from std::function has an unspecified value,
            // hence the explicit null.
            Action once = std::move(*held);
            *held = nullptr;
            if (once) once();
        };
    };
    mediator->ShowRewardVideo(Kelmora::Utils::RewardType::Custom, wrap(std::move(onWatched)),
                              wrap(std::move(onFailed)));
}

namespace {
// The flag of one context.
struct InterstitialAnswer {
    bool delivered = false;
};
}  // namespace

bool& Advertising::WasShowInterstitialCallback() {
    return Engine::Context::Current().Services().GetOrCreate<InterstitialAnswer>().delivered;
}

void Advertising::ShowInterstitial(Engine::Context& context, Action onWatched, Action onFailed) {
    WasShowInterstitialCallback() = false;
    const auto settings = Settings();
    if (settings && settings->IsContentTool) {
        if (onFailed) onFailed();
        return;
    }
    Session& session = Session::Instance();
    const double now = context.GetTime().GameTime();
    // With a last show at 100 and a gap of 30, a request at 120 is refused because 130 > 120, and
    // one at 130 goes through.
    if (session.LastTimeInterstitialShown + session.SecondsBetweenInterstitialAds > now) {
        if (onFailed) onFailed();
        return;
    }
    // The gap starts at the request, so it also runs when the ad fails or there is no mediator.
    session.LastTimeInterstitialShown = now;
    AdHelper* mediator = AdHelper::Current();
    if (mediator == nullptr) {
        if (onWatched) onWatched();
        return;
    }
    // Only the first answer of this request reaches the caller.
    auto wrap = [&context](Action action) {
        auto held = std::make_shared<Action>(std::move(action));
        return [&context, held] {
            bool& answered = WasShowInterstitialCallback();
            if (answered) return;
            // Set before the action runs, because the action may start a new request, which clears
            // the flag; setting it afterwards would mark that new request as answered.
            answered = true;
            ReturnSettings(context);
            Action once = std::move(*held);
            *held = nullptr;
            if (once) once();
        };
    };
    auto failed = wrap(std::move(onFailed));
    try {
        mediator->ShowInterstitial(wrap(std::move(onWatched)), failed,
                                   Kelmora::Utils::ClickShowAdsType::IntertitialAds);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Advertising: interstitial request failed: ") + e.what());
        // This wrapper shares its action and the flag with the copy given to the mediator, so
        // nothing runs twice if the mediator answered before it threw.
        failed();
    }
}

}  // namespace Lumenrun
