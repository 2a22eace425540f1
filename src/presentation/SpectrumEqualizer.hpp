// What the two equalizer displays share: a set of bars made from a template when the component
// wakes, whose heights follow the spectrum of the audio player every frame once one is set.
//
// Every frame, with an audio player:
//   1. `CurHeight` (the height limit) rises by `HeightSpeed` per second while `IsPerfect`, falls
//      as fast otherwise, and stays within `MaxHeightMin` .. `MaxHeightMax`;
//   2. `VisualizerSimples` spectrum samples of channel 0 are read (rectangular window);
//   3. the kind turns them into one value per bar (`PrepareValues`);
//   4. bar i's vertical scale := clamp(lerp(its height, MinHeight + value_i x (CurHeight -
//      MinHeight) x 5, UpdateSentivity x 0.5), MinHeight, CurHeight).
//
// A set-up the display cannot draw (a `ColumnCount` of 0 or above `VisualizerSimples`, a
// `VisualizerSimples` the spectrum read refuses, no `ColumnPrefab`) is logged as an error when
// the component wakes and the display is skipped: no bars, nothing drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/IEqualizer.hpp"
#include "platform/engine/Template.hpp"

namespace Lumenrun {

class SpectrumEqualizer : public IEqualizer {
public:
    float MinHeight = 0.0f;
    float CurHeight = 2.0f;
    float UpdateSentivity = 10.0f;
    float marginPercentage = 0.9f;
    int32_t ColumnCount = 0;
    Engine::Transform* ColumnParent = nullptr;  // none: the bars go under this object
    Engine::Template ColumnPrefab;
    float BaseSize = 25.0f;
    int32_t VisualizerSimples = 64;
    float HeightSpeed = 5.0f;
    float MaxHeightMin = 2.0f;
    float MaxHeightMax = 30.0f;

    // False when the set-up was refused (see above) or the component has not woken yet.
    bool IsConfigured() const { return configured; }
    const std::vector<Engine::Transform*>& Columns() const { return visualizerObjects; }
    const std::vector<float>& Samples() const { return samplesData; }

    // The new height of a bar now `current` high, for a spectrum value `value` and the height
    // limit `limit` (step 4 above).
    float ColumnHeight(float current, float value, float limit) const;

protected:
    void Awake() override;
    void Update() override;

    // The kind's name for the log ("EqualizerStandart").
    virtual const char* KindName() const = 0;
    // Creates the bars (each added to `visualizerObjects`) under `parent`.
    virtual void BuildColumns(Engine::Transform& parent) = 0;
    // Turns the samples read this frame into one value per bar, in the first ColumnCount places.
    virtual void PrepareValues(std::span<float> samples) = 0;

    // The configuration fault, if any ("" when the set-up can be built).
    std::string ConfigurationError() const;

    std::vector<Engine::Transform*> visualizerObjects;
    std::vector<float> samplesData;

private:
    bool configured = false;
};

}  // namespace Lumenrun
