/*
 * Moves a row of bars to an audio spectrum. Awake checks the set-up, sizes the sample buffer and
 * has the subclass build the bars; Update then fills that buffer, lets the subclass turn it into
 * bar values in place, and scales the bars. Update stays idle until Awake has succeeded and an
 * audio source is set.
 */
#include "presentation/SpectrumEqualizer.hpp"

#include <algorithm>

#include "platform/audio/Spectrum.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/RenderQuality.hpp"

namespace Lumenrun {

std::string SpectrumEqualizer::ConfigurationError() const {
    // The sign is tested before the cast, which would turn a negative count into a huge size.
    if (VisualizerSimples < 0 ||
        !Engine::SpectrumAnalyzer::IsValidSize(static_cast<size_t>(VisualizerSimples)))
        return "VisualizerSimples " + std::to_string(VisualizerSimples) + " is not a power of two from " +
               std::to_string(Engine::SpectrumAnalyzer::kMinSize) + " to " +
               std::to_string(Engine::SpectrumAnalyzer::kMaxSize);
    // Update reads one sample place per bar, so more bars than samples would read past the buffer.
    if (ColumnCount < 1 || ColumnCount > VisualizerSimples)
        return "ColumnCount " + std::to_string(ColumnCount) + " is outside 1 .. VisualizerSimples (" +
               std::to_string(VisualizerSimples) + ")";
    if (!ColumnPrefab) return "no ColumnPrefab";
    return {};
}

void SpectrumEqualizer::Awake() {
    const std::string error = ConfigurationError();
    if (!error.empty()) {
        Engine::Log::Error(std::string(KindName()) + " \"" + gameObject().Name() + "\": " + error +
                           "; the equalizer is skipped");
        return;
    }
    samplesData.assign(static_cast<size_t>(VisualizerSimples), 0.0f);
    visualizerObjects.reserve(static_cast<size_t>(ColumnCount));
    BuildColumns(ColumnParent != nullptr ? *ColumnParent : transform());
    configured = true;
}

float SpectrumEqualizer::ColumnHeight(float current, float value, float limit) const {
    // With MinHeight 0, limit 2 and value 0.1 the target is 1. From height 0, an UpdateSentivity
    // of 1 gives t = 0.5 and height 0.5; at 2 or more, t is 1 and the bar jumps straight to its
    // target.
    const float target = MinHeight + value * (limit - MinHeight) * 5.0f;
    const float t = std::clamp(UpdateSentivity * 0.5f, 0.0f, 1.0f);
    const float height = current + (target - current) * t;
    // Clamped to MinHeight, then to the limit, so a limit below MinHeight cannot fault.
    return std::min(std::max(height, MinHeight), limit);
}

void SpectrumEqualizer::Update() {
    if (!configured || !IsInitAudioSource || AudioSource() == nullptr) return;

    const auto dt = static_cast<float>(GetContext().GetTime().DeltaTime());
    // At HeightSpeed 5 a frame of 0.02 s moves the limit by 0.1, so going from 2 to 30 takes 5.6
    // s.
    CurHeight += IsPerfect ? dt * HeightSpeed : -dt * HeightSpeed;
    if (CurHeight < MaxHeightMin) CurHeight = MaxHeightMin;
    if (CurHeight > MaxHeightMax) CurHeight = MaxHeightMax;

    AudioSource()->Player().GetSpectrumData(samplesData, 0, Engine::FFTWindow::Rectangular);
    PrepareValues(samplesData);

    const auto* quality = GetContext().Services().Find<Engine::RenderQuality>();
    const size_t step = quality != nullptr && quality->EqualizerBarStep > 1
                            ? static_cast<size_t>(quality->EqualizerBarStep)
                            : 1;
    for (size_t i = 0; i < visualizerObjects.size(); ++i) {
        Engine::Transform& column = *visualizerObjects[i];
        // A step of 2 shows bars 0, 2, 4 and so on. Hidden bars keep their last scale and resume
        // from it when shown again.
        const bool shown = i % step == 0;
        if (column.gameObject().ActiveSelf() != shown) column.gameObject().SetActive(shown);
        if (!shown) continue;
        Engine::Vector3 scale = column.LocalScale();
        scale.y = ColumnHeight(scale.y, samplesData[i], CurHeight);
        column.SetLocalScale(scale);
    }
}

}  // namespace Lumenrun
