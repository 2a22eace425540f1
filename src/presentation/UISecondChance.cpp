/*
 * Runs the second-chance offer: StartThinking resets all state and starts a ring tween, a tick
 * chain and a cancel timer side by side. The player's answer leaves as a signal, directly or after
 * a rewarded video. Because a video can finish late, its callbacks check that the screen still
 * exists, and Continue checks that the same offer is still open.
 */
#include "presentation/UISecondChance.hpp"

#include <string>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Signals.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

using GameTools::AnalyticsHelper;

void UISecondChance::OnEnable() {
    settings = Common::InstanceBox::Get<GameSettings>();
    dataGameSession = Common::InstanceBox::Get<DataGameSession>();
}

void UISecondChance::OnDisable() {
    fillAmountTween.Kill();
}

void UISecondChance::StartThinking() {
    // Leftovers of the previous offer must stop first: an old tween could set cooldown during the
    // new offer, and an old tick would count the seconds down twice as fast.
    if (fillAmountTween.IsActive()) fillAmountTween.Kill();
    if (tickTimer) StopRoutine(tickTimer);
    if (cancelTimer) StopRoutine(cancelTimer);
    ++offerNumber;
    answered = false;

    if (TimerImage != nullptr) TimerImage->SetFillAmount(1.0f);
    if (ButtonCancel != nullptr) ButtonCancel->SetActive(false);
    isCancel = false;
    if (TextTimer != nullptr) TextTimer->SetText("");

    cooldown = false;
    // Cooldown is set only by this tween's completion, so without a ring image it stays false.
    if (TimerImage != nullptr)
        fillAmountTween = GetContext()
                              .Tweens()
                              .FillAmount(*TimerImage, 0.0f, ThinkingTime)
                              .SetTarget(&gameObject())
                              .OnComplete([this] { cooldown = true; });
    cancelTimer = Common::Tools::StartTimer(*this, static_cast<float>(ThinkingTime) * 0.5f, [this] {
        if (ButtonCancel != nullptr) ButtonCancel->SetActive(true);
    });
    timerCounter = ThinkingTime;
    // The first tick runs at once: with 30 seconds, "30" shows immediately, "1" after 29 seconds
    // and "?" after 30.
    Tick();
}

void UISecondChance::Tick() {
    if (timerCounter > 0) {
        if (TextTimer != nullptr) TextTimer->SetText(std::to_string(timerCounter));
        --timerCounter;
        tickTimer = Common::Tools::StartTimer(*this, 1.0f, [this] { Tick(); });
        return;
    }
    if (TextTimer != nullptr) TextTimer->SetText("?");
}

void UISecondChance::OnClickContinue() {
    AnalyticsHelper::EventButtonClick("second_chance_continue");
    // The click event is sent before this check, so presses after the answer are still counted.
    if (answered) return;
    const uint64_t offer = offerNumber;
    if (AdsUnavailableHere()) {
        Continue(offer);
        return;
    }
    if (!Advertising::IsRewardedVideoLoaded()) {
        NotLoaded();
        return;
    }
    // The callbacks may outlive the screen, so they test this weak pointer before touching any
    // member. The context is captured separately for the same reason.
    const std::weak_ptr<bool> watch = alive.Watch();
    Engine::Context& context = GetContext();
    Advertising::ShowRewardVideo(
        context,
        [this, watch, offer] {
            if (AliveToken::IsAlive(watch)) Continue(offer);
        },
        [this, watch, &context] {
            // With the screen gone its cooldown can't be read, so the failure is reported with
            // false.
            if (AliveToken::IsAlive(watch))
                NotLoaded();
            else
                RewardedVideoNotLoaded(context, Placement, false);
        });
}

void UISecondChance::Continue(uint64_t offer) {
    // A video begun in offer 1 that ends after a restart carries 1 while offerNumber is 2, and is
    // dropped.
    if (offer != offerNumber || answered) {
        Engine::Log::Warning("second chance video answered after its offer ended");
        return;
    }
    // The offer is closed and cooldown copied before sending, because a receiver that restarts the
    // offer during the signal would reset both.
    answered = true;
    const bool wasCooldown = cooldown;
    GetContext().Signals().Send(SignalSecondChance(SignalSecondChance::CODE_CONTINUE));
    AnalyticsHelper::EventRewardedVideoPlacement(Placement, true, wasCooldown);
}

void UISecondChance::NotLoaded() {
    RewardedVideoNotLoaded(GetContext(), Placement, cooldown);
}

void UISecondChance::OnClickCancel() {
    AnalyticsHelper::EventButtonClick("second_chance_cancel");
    if (isCancel || answered) return;
    isCancel = true;
    answered = true;
    GetContext().Signals().Send(SignalSecondChance(SignalSecondChance::CODE_CANCEL));
}

}  // namespace Lumenrun
