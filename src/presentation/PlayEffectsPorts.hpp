// The play object's ColorController and FXController as the game controller's colours and
// effects.
#pragma once

#include <cmath>

#include "gameplay/PlayPorts.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/FXController.hpp"

namespace Lumenrun {

class ColorControllerPort : public IPlayColors {
public:
    explicit ColorControllerPort(ColorController& colors) : colors_(colors) {}

    void Init(int32_t startH, int32_t endH) override { colors_.Init(startH, endH); }
    void SetIsPerfect(bool perfect) override { colors_.IsPerfect = perfect; }

private:
    ColorController& colors_;
};

class FXControllerPort : public IPlayEffects {
public:
    explicit FXControllerPort(FXController& fx) : fx_(fx) {}

    void TurnOnBackground(int32_t trackIndex) override { fx_.TurnOnBackground(trackIndex); }
    void TurnOnBackgroundEffects(int32_t trackIndex) override { fx_.TurnOnBackgroundEffects(trackIndex); }
    void SetFxState(FXSceneState state) override { fx_.SetFxState(state); }
    // The multiplier is a whole number; PerfectFactor applies it.
    void SetPerfectFactor(float factor) override {
        fx_.PerfectFactor(static_cast<int32_t>(std::lround(factor)));
    }

private:
    FXController& fx_;
};

}  // namespace Lumenrun
