// The loading screen shown while a song's audio is fetched: the song's name and a horizontal
// progress bar.
//
// `UIProgressBarH::SetValue(v)` clamps v to [0, 1], logs "setting progress value: " with it and
// sets the bar rectangle's width to v x `FullWidth` (its height kept).
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Engine::UI {
class RectTransform;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class UIProgressBarH : public Engine::Component {
public:
    static constexpr float FullWidth = 1000.0f;

    // The object whose rectangle is the filled part of the bar.
    Engine::GameObject* ProgressBar = nullptr;

    void SetValue(float value);
    float Value() const { return value_; }

private:
    Engine::UI::RectTransform* body = nullptr;
    float value_ = 0;
};

class UITrackLoadScreen : public Engine::Component {
public:
    Engine::UI::Text* TextTrackName = nullptr;
    UIProgressBarH* ProgressLoading = nullptr;
};

}  // namespace Lumenrun
