/*
 * Sets the loading bar's fill by resizing its rectangle, which is looked up on first use and then
 * kept.
 */
#include "menus/UITrackLoadScreen.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/engine/Log.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

void UIProgressBarH::SetValue(float value) {
    if (body == nullptr && ProgressBar != nullptr)
        body = ProgressBar->GetComponent<Engine::UI::RectTransform>();
    // NaN is caught first because clamp would let it through. A value of 0.25 gives a width of
    // 250.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    value_ = value;
    std::ostringstream line;
    line << "setting progress value: " << value;
    Engine::Log::Info(line.str());
    if (body != nullptr) body->SizeDelta = {value * FullWidth, body->SizeDelta.y};
}

}  // namespace Lumenrun
