/*
 * Builds a row of evenly spaced bars and shifts their samples so that the smallest becomes 0.
 */
#include "presentation/EqualizerStandart.hpp"

#include <algorithm>

#include "platform/engine/Context.hpp"

namespace Lumenrun {

void EqualizerStandart::BuildColumns(Engine::Transform& parent) {
    stepX = BaseSize / static_cast<float>(ColumnCount);
    scaleX = stepX * marginPercentage;
    for (int32_t i = 0; i < ColumnCount; ++i) {
        Engine::Transform& column = Instantiate(ColumnPrefab, &parent).transform();
        // With BaseSize 10 and 5 bars, stepX is 2 and x runs -5, -3, -1, 1, 3.
        column.SetLocalPosition({static_cast<float>(i) * stepX - BaseSize * 0.5f, 0.0f, 0.0f});
        column.SetLocalScale({scaleX, MinHeight, scaleX});
        visualizerObjects.push_back(&column);
    }
}

void EqualizerStandart::PrepareValues(std::span<float> samples) {
    const auto columns = samples.first(static_cast<size_t>(ColumnCount));
    // Copied before the loop changes the values. ColumnCount must be at least 1, as an empty range
    // has no minimum to read.
    const float lowest = *std::min_element(columns.begin(), columns.end());
    for (float& value : columns) value -= lowest;
}

}  // namespace Lumenrun
