// An equalizer drawn as a ring of `ColumnCount` bars on a circle of `circleRadius` around
// `ColumnParent`'s position, in the x-y plane: bar 0 straight above the centre, the others
// clockwise, each turned to point away from the centre. The ring fades toward the bottom: with
// half = ColumnCount / 2, bars half + i and half - i take bar half + i's colour with alpha
// i / half (each bar gets its own copy of the template's material for it), and bar 0 keeps the
// template's colour. Every frame the bars' samples are shuffled in place, so the spectrum's
// energy lands on random bars; the shuffles draw from the equalizer's own generator, so they
// leave the game's draws (the level of a seeded run) as they are however many frames they run.
#pragma once

#include "platform/engine/Random.hpp"
#include "presentation/SpectrumEqualizer.hpp"

namespace Lumenrun {

class EqualizerScript : public SpectrumEqualizer {
public:
    float circleRadius = 5.0f;

    float RotationAngle() const { return rotationAngle; }

protected:
    const char* KindName() const override { return "EqualizerScript"; }
    void BuildColumns(Engine::Transform& parent) override;
    void PrepareValues(std::span<float> samples) override;

private:
    void FadeRing();

    float rotationAngle = 0.0f;
    Engine::Random shuffle{0x9e3779b97f4a7c15ULL};
};

}  // namespace Lumenrun
