/*
 * Turns the run's playback position into a marker, stars, a fill width and a percentage label.
 * Both displays take the session from the registry in Start and draw position 0 at once. After
 * that each progression signal only triggers a redraw, and the position is read from the session.
 * Song length is read anew on each redraw, so a length that changes after Start is picked up.
 */
#include "presentation/UILevelProgress.hpp"

#include <algorithm>
#include <cmath>

#include "core/DataGameSession.hpp"
#include "core/InstanceBox.hpp"
#include "core/Tools.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

void ProgressBarIndicator::Value(float v) {
    if (body == nullptr) body = gameObject().GetComponent<Engine::UI::RectTransform>();
    if (body == nullptr || ProgressIndicator == nullptr) return;
    // NaN is tested first because std::clamp would hand it back unchanged and the marker would get
    // an invalid position.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    ProgressIndicator->SetAnchoredPosition(
        {v * body->LocalRect().width, ProgressIndicator->GetAnchoredPosition().y});
}

void UILevelProgress::Start() {
    dataGameSession = Common::InstanceBox::Get<DataGameSession>();
    UpdateState(0.0f);
}

void UILevelProgress::HandleSignal(const SignalLevelProgression& /*signal*/) {
    UpdateState(dataGameSession ? dataGameSession->CurrentPlaybackPosition : 0.0f);
}

void UILevelProgress::UpdateState(float position) {
    const float length = dataGameSession ? dataGameSession->CompleteAudioLength : 0.0f;
    const float p = Common::Tools::Percent01(position, length);
    if (ProgressBar != nullptr) ProgressBar->Value(p);
    // The clamped fraction stays at 1 past the end, so only the raw position can reveal looping.
    // With a length of 200, position 205 still shows the bar and 210 switches to the message.
    if (position < length + kEndlessModeMargin) {
        if (ProgressBar != nullptr) ProgressBar->gameObject().SetActive(true);
        if (EndlessModeMessage != nullptr) EndlessModeMessage->SetActive(false);
        for (std::size_t i = 0; i < ActiveStars.size(); ++i)
            if (ActiveStars[i] != nullptr) ActiveStars[i]->SetActive(p >= kStarThresholds[i]);
    } else {
        if (ProgressBar != nullptr) ProgressBar->gameObject().SetActive(false);
        if (EndlessModeMessage != nullptr) EndlessModeMessage->SetActive(true);
    }
}

void UILevelProgressUI3::Start() {
    dataGameSession = Common::InstanceBox::Get<DataGameSession>();
    UpdateState(0.0f);
}

void UILevelProgressUI3::HandleSignal(const SignalLevelProgression& signal) {
    // The signal's value serves only as a finished marker here. Returning early matters, since a
    // position just at the song's end would otherwise give "100% COMPLETED".
    if (signal.Value == FinishedValue) {
        if (PercentsLabel != nullptr) PercentsLabel->SetText("COMPLETED");
        SetFill(FullWidth);
        return;
    }
    UpdateState(dataGameSession ? dataGameSession->CurrentPlaybackPosition : 0.0f);
}

std::string UILevelProgressUI3::LabelFor(float position, float length) {
    if (position >= length + kEndlessModeMargin) return "COMPLETED";
    const float p = Common::Tools::Percent01(position, length);
    // The cast drops the fraction, so 100% is not shown early: position 199 of 200 gives 99.5 and
    // reads "99% COMPLETED".
    return std::to_string(static_cast<int32_t>(p * 100.0f)) + "% COMPLETED";
}

void UILevelProgressUI3::UpdateState(float position) {
    const float length = dataGameSession ? dataGameSession->CompleteAudioLength : 0.0f;
    SetFill(Common::Tools::Percent01(position, length) * FullWidth);
    if (PercentsLabel != nullptr) PercentsLabel->SetText(LabelFor(position, length));
}

void UILevelProgressUI3::SetFill(float width) {
    if (FillRect == nullptr) return;
    // The fill is anchored at the bar's left edge: its width is its size delta.
    FillRect->SizeDelta = {width, FillRect->SizeDelta.y};
}

}  // namespace Lumenrun
