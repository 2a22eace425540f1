/*
 * Lays out the equalizer's bars as a ring, fades them and scrambles the samples they show.
 * BuildColumns must fill visualizerObjects before it calls FadeRing, which picks bars by index;
 * PrepareValues reorders sample values and leaves the bars where they are.
 */
#include "presentation/EqualizerScript.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace Lumenrun {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The renderer that gives a bar its colour.
Engine::MeshRenderer* ColumnRenderer(Engine::Transform& column) {
    auto* renderer = column.gameObject().GetComponentInChildren<Engine::MeshRenderer>(true);
    // A renderer without a material counts as none, so callers may dereference the material.
    return renderer != nullptr && renderer->material ? renderer : nullptr;
}

}  // namespace

void EqualizerScript::BuildColumns(Engine::Transform& parent) {
    rotationAngle = 360.0f / static_cast<float>(ColumnCount);
    const Engine::Vector3 centre = parent.Position();
    for (int32_t i = 0; i < ColumnCount; ++i) {
        const float a = static_cast<float>(i) * rotationAngle;
        Engine::Transform& column = Instantiate(ColumnPrefab, &parent).transform();
        // Sine goes with x and cosine with y, so angle 0 is the top. With 8 bars the step is 45
        // degrees, and bar 2, at 90, sits circleRadius along +x.
        column.SetPosition({centre.x + std::sin(a * kDegToRad) * circleRadius,
                            centre.y + std::cos(a * kDegToRad) * circleRadius, centre.z});
        column.SetRotation(Engine::Quaternion::AngleAxis(-a, Engine::Vector3::Forward()));
        visualizerObjects.push_back(&column);
    }
    Engine::Log::Info("changing color " + std::to_string(ColumnCount / 4));
    FadeRing();
}

void EqualizerScript::FadeRing() {
    const int32_t half = ColumnCount / 2;
    for (int32_t i = 0; i < half; ++i) {
        Engine::MeshRenderer* source =
            ColumnRenderer(*visualizerObjects[static_cast<size_t>(half) + static_cast<size_t>(i)]);
        if (source == nullptr) continue;
        Engine::Color color = source->material->MainColor();
        color.a = static_cast<float>(i) / static_cast<float>(half);
        // With 8 bars half is 4: i = 0 makes bar 4 fully transparent, and i = 3 gives bars 7 and 1
        // alpha 0.75.
        for (int32_t index : {half + i, half - i}) {
            Engine::MeshRenderer* renderer = ColumnRenderer(*visualizerObjects[static_cast<size_t>(index)]);
            if (renderer == nullptr) continue;
            // The copy keeps the fade off a material shared with other bars. Alpha does not show
            // under an opaque blend, so that mode is switched.
            auto own = std::make_shared<Engine::Material>(*renderer->material);
            if (own->Blend() == Engine::BlendMode::Opaque) own->SetBlend(Engine::BlendMode::Alpha);
            own->SetColor(Engine::Material::ColorProperty, color);
            renderer->material = std::move(own);
        }
    }
}

void EqualizerScript::PrepareValues(std::span<float> samples) {
    for (int32_t i = 0; i < ColumnCount; ++i) {
        // A Fisher-Yates shuffle: slot i swaps with itself or a later slot, so no value is lost or
        // doubled. The span must hold at least ColumnCount values.
        const int32_t j = shuffle.Range(i, ColumnCount);
        std::swap(samples[static_cast<size_t>(i)], samples[static_cast<size_t>(j)]);
    }
}

}  // namespace Lumenrun
