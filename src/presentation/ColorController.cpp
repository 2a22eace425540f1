/*
 * Recolours a set of shared materials through HSV. Init gives them one common start hue; from then
 * on Update passes each material to StepColor, which reads its current colour, shifts hue and
 * saturation by the frame time and writes the result back. The direction is 0 until Init, which
 * holds the drift off before that.
 */
#include "presentation/ColorController.hpp"

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {

void ColorizeMaterial::InitColor(float startH) {
    float h = 0, s = 0, v = 0;
    Engine::RGBToHSV(StartColor, h, s, v);
    // Saturation and value are written back as read, so InitColor can run again for another song
    // and replaces just the hue.
    StartColor = Engine::HSVToRGB(startH / 360.0f, s, v);
    CurrentColor = StartColor;
    UpdateColor();
}

void ColorizeMaterial::UpdateColor() {
    if (Material) Material->SetColor(ColorProperty, CurrentColor);
}

void ColorController::Awake() {
    for (size_t i = 0; i < Materials.size(); ++i) {
        if (!Materials[i].Material)
            Engine::Log::Error("ColorController \"" + gameObject().Name() + "\": material " +
                               std::to_string(i) + " has no Material; it is skipped");
    }
}

void ColorController::Init(int32_t newStartH, int32_t newEndH) {
    startH = newStartH;
    endH = newEndH;
    direction = 1;
    const int32_t h0 = GetContext().Rng().Range(startH + 1, endH - 1);
    Engine::Log::Info("cur hue " + std::to_string(h0));
    for (ColorizeMaterial& material : Materials) material.InitColor(static_cast<float>(h0));
}

void ColorController::StepColor(ColorizeMaterial& material, float dt) {
    float h = 0, s = 0, v = 0;
    // No separate hue is stored: it is recovered from the RGB colour each frame. A grey has no
    // hue, so MinS must stay above 0 for the drift to carry on.
    Engine::RGBToHSV(material.CurrentColor, h, s, v);
    h += ColorSpeed * dt * static_cast<float>(direction);
    if (h < 0.0f)
        h = 1.0f;
    else if (h > 1.0f)
        h = 0.0f;
    // Whole degrees of the material stepped last: h = 0.5 gives 180.
    curH = static_cast<int32_t>(h * 360.0f);
    s += IsPerfect ? dt * SSpeed : -dt * SSpeed;
    if (s < MinS) s = MinS;
    if (s > 1.0f) s = 1.0f;
    material.CurrentColor = Engine::HSVToRGB(h, s, v);
    material.UpdateColor();
}

void ColorController::Update() {
    if (direction == 0) return;  // no drift before Init
    const auto dt = static_cast<float>(GetContext().GetTime().DeltaTime());
    for (ColorizeMaterial& material : Materials) {
        if (material.Material) StepColor(material, dt);
    }
}

void ColorController::OnDisable() {
    for (ColorizeMaterial& material : Materials) material.InitColor(static_cast<float>(startH));
}

}  // namespace Lumenrun
