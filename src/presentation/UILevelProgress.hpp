// The progress of the run through the song, in the play scene's HUD.
//
// `ProgressBarIndicator` moves a marker along its own rectangle: `Value(v)` clamps v to [0, 1] and
// puts the marker's anchored X at v x the rectangle's width (its Y stays). The marker is anchored
// at the rectangle's left edge.
//
// `UILevelProgress` (interface versions 1 and 2): on start and on every SignalLevelProgression it
// shows the progress of DataGameSession (position / CompleteAudioLength, clamped) on the bar and
// lights star k when that fraction reaches k / 3 (single-precision thirds: 0.33333334, 0.6666667,
// 1). Once the position is 10 or more lane units past the song's length (the level looping on),
// the bar gives way to `EndlessModeMessage`; the stars keep their state.
//
// `UILevelProgressUI3` (interface version 3): the fill of a bar `FullWidth` wide and a label: the
// truncated percentage and "% COMPLETED"; "COMPLETED" with a full bar for the finished level
// (SignalLevelProgression with Value 100) and in the looping phase (position >= length + 10). At
// the start of a run (position <= 1) the label reads "0% COMPLETED", not "COMPLETED": the run has
// not completed anything yet.
//
// Both read the position from DataGameSession (from the registry when they start), not from the
// signal; without a record they show the start state.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"

namespace Engine::UI {
class RectTransform;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class DataGameSession;

class ProgressBarIndicator : public Engine::Component {
public:
    Engine::UI::RectTransform* ProgressIndicator = nullptr;

    void Value(float v);

private:
    Engine::UI::RectTransform* body = nullptr;
};

// Lane units past the song's length from which the level counts as looping on.
inline constexpr float kEndlessModeMargin = 10.0f;
// The star thresholds, as single-precision fractions of the song.
inline constexpr std::array<float, 3> kStarThresholds{1.0f / 3.0f, 2.0f / 3.0f, 1.0f};

class UILevelProgress : public ReceiverComponentOf<SignalLevelProgression> {
public:
    ProgressBarIndicator* ProgressBar = nullptr;
    std::array<Engine::GameObject*, 3> ActiveStars{};
    Engine::GameObject* EndlessModeMessage = nullptr;

    void UpdateState(float position);
    void HandleSignal(const SignalLevelProgression& signal) override;

protected:
    void Start() override;

private:
    std::shared_ptr<DataGameSession> dataGameSession;
};

class UILevelProgressUI3 : public ReceiverComponentOf<SignalLevelProgression> {
public:
    // The full width of the bar in the interface-3 layout.
    static constexpr float FullWidth = 775.0f;
    static constexpr float FinishedValue = 100.0f;

    Engine::UI::Text* PercentsLabel = nullptr;
    Engine::UI::RectTransform* FillRect = nullptr;

    void UpdateState(float position);
    void HandleSignal(const SignalLevelProgression& signal) override;
    // The label for a position in a song of `length` lane units.
    static std::string LabelFor(float position, float length);

protected:
    void Start() override;

private:
    void SetFill(float width);

    std::shared_ptr<DataGameSession> dataGameSession;
};

}  // namespace Lumenrun
