// The game-side ad facade. Applies the minimum game time between interstitials, restores the
// screen settings after an ad, and lets only the first answer of an interstitial request reach
// its caller. Answers come on the main thread. The context gives the game time and the screen
// settings (target frame rate, keeping the screen awake).
#pragma once

#include <functional>

namespace Engine {
class Context;
}

namespace Lumenrun {

class Advertising {
public:
    using Action = std::function<void()>;

    // An answer has been delivered for the current interstitial request (of the current engine
    // context; throws std::logic_error without one).
    static bool& WasShowInterstitialCallback();

    // Whether the mediator has a rewarded video; false (and logged) without a mediator.
    static bool IsRewardedVideoLoaded();
    // Each action is called at most once; a request may answer neither, or (through its
    // interstitial fall-back) both.
    static void ShowRewardVideo(Engine::Context& context, Action onWatched, Action onFailed);
    static void ShowInterstitial(Engine::Context& context, Action onWatched, Action onFailed);

private:
    static void ReturnSettings(Engine::Context& context);
};

}  // namespace Lumenrun
