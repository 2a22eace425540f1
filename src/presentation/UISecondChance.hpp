// The second-chance screen: after a fall with a life left, a countdown ring, the seconds left, a
// "continue" offer for a rewarded video and, after half the countdown, a cancel button. Its answer
// goes to the game controller as SignalSecondChance CODE_CONTINUE or CODE_CANCEL.
//
// - `StartThinking()` (UIController, at each CODE_ASK) restarts the offer: the ring full and
//   draining to empty over `ThinkingTime` seconds of game time (`cooldown` once it is empty), the
//   cancel button hidden until half the time, and the seconds shown from `ThinkingTime` down to 1,
//   one a second, then "?". Running out of time does not end the offer.
// - `OnClickContinue()`: EventButtonClick("second_chance_continue"); without an ad network in this
//   build it continues at once; with no rewarded video loaded, or a video that fails, the toast
//   "Sorry, video isn't uploaded" and EventRewardedVideoPlacement("reborn", false, cooldown); a
//   watched video continues: CODE_CONTINUE and EventRewardedVideoPlacement("reborn", true, cooldown).
// - `OnClickCancel()`: EventButtonClick("second_chance_cancel") and, once per offer, CODE_CANCEL.
// - One answer per offer: after CODE_CONTINUE or CODE_CANCEL the offer takes no other press (a
//   press while its video runs starts none: the ad facade answers neither). A video's answer that
//   comes after the offer was answered or restarted, or after the screen is gone, sends nothing.
// - Ticks and the cancel timer are routines of this component: they stop when the screen hides.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Tween.hpp"
#include "presentation/RewardedOffers.hpp"

namespace Engine::UI {
class Image;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class DataGameSession;
class GameSettings;

class UISecondChance : public Engine::Component {
public:
    static constexpr const char* Placement = "reborn";

    Engine::UI::Image* TimerImage = nullptr;
    Engine::UI::Text* TextTimer = nullptr;  // may be absent
    Engine::GameObject* ButtonCancel = nullptr;
    int32_t ThinkingTime = 30;

    void StartThinking();
    void OnClickContinue();
    void OnClickCancel();

    bool Cooldown() const { return cooldown; }
    bool IsCancel() const { return isCancel; }
    // The offer has been answered (continue or cancel sent).
    bool Answered() const { return answered; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Tick();
    void Continue(uint64_t offer);
    void NotLoaded();

    bool isCancel = false;
    Engine::TweenHandle fillAmountTween;
    std::shared_ptr<GameSettings> settings;
    std::shared_ptr<DataGameSession> dataGameSession;
    bool cooldown = false;
    int32_t timerCounter = 0;
    bool answered = false;
    // Counts offers, so an answer of an earlier one is told apart.
    uint64_t offerNumber = 0;
    Engine::RoutineId tickTimer;
    Engine::RoutineId cancelTimer;
    AliveToken alive;
};

}  // namespace Lumenrun
