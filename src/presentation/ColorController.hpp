// The hue drift of the play scene: shared materials run through the hue circle while a song
// plays, and grow more saturated while the player lands perfectly.
//
// - `Init(startH, endH)` (when a song is prepared, with the song's hue range in degrees) picks a
//   start hue from the engine's integer range (startH + 1, endH - 1), logs "cur hue " and it,
//   and recolours every material to it with the saturation and value of its `StartColor`.
// - Every frame after `Init`, each material's hue advances by `ColorSpeed` x frame time (the
//   full circle is 1; past 1 it restarts at 0, the overflow dropped) and its saturation moves by
//   `SSpeed` per second, up while `IsPerfect` and down otherwise, within `MinS` .. 1; the value
//   never changes.
// - Disabling the component recolours every material to the song's start hue `startH`, so the
//   shared materials do not keep the last colour.
// A record without a material is logged once, when the component wakes, and skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Material.hpp"

namespace Lumenrun {

// One material the colour controller drives.
struct ColorizeMaterial {
    std::shared_ptr<Engine::Material> Material;
    std::string ColorProperty = Engine::Material::ColorProperty;
    // Only its saturation and value matter; the hue is replaced.
    Engine::Color StartColor;
    Engine::Color CurrentColor;

    // StartColor := hue h (degrees) with StartColor's saturation and value; applied and current.
    void InitColor(float startH);
    // Applies CurrentColor to the material.
    void UpdateColor();
};

class ColorController : public Engine::Component {
public:
    float ColorSpeed = 10.0f;
    std::vector<ColorizeMaterial> Materials;
    bool IsPerfect = false;
    float MinS = 0.75f;
    float SSpeed = 1.0f;

    void Init(int32_t startH, int32_t endH);

    int32_t StartH() const { return startH; }
    int32_t EndH() const { return endH; }
    int32_t Direction() const { return direction; }
    int32_t CurH() const { return curH; }

    // One frame of drift and saturation on one material (step of `dt` seconds).
    void StepColor(ColorizeMaterial& material, float dt);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    int32_t startH = 0;
    int32_t endH = -1;
    int32_t direction = 0;
    int32_t curH = 0;
};

}  // namespace Lumenrun
