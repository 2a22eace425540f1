// An equalizer drawn as a straight row of `ColumnCount` bars, `BaseSize` wide, along the local x
// axis of `ColumnParent`. Each bar shows its spectrum sample minus the smallest of the bars'
// samples, so the quietest band sits at `MinHeight`.
#pragma once

#include "presentation/SpectrumEqualizer.hpp"

namespace Lumenrun {

class EqualizerStandart : public SpectrumEqualizer {
public:
    float StepX() const { return stepX; }
    float ScaleX() const { return scaleX; }

protected:
    const char* KindName() const override { return "EqualizerStandart"; }
    // Bar i at (i x stepX - BaseSize / 2, 0, 0), scaled (scaleX, MinHeight, scaleX).
    void BuildColumns(Engine::Transform& parent) override;
    void PrepareValues(std::span<float> samples) override;

private:
    float stepX = 0.0f;
    float scaleX = 0.0f;
};

}  // namespace Lumenrun
