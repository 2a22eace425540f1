// The scene camera: a component whose object's position and rotation are the eye, with a
// vertical field of view, clip planes, the sky behind everything and the distance fade.
//
// - The camera looks along its object's forward axis (+z), with +y up.
// - The sky is a vertical gradient: `SkyTop` at the top of the screen to `SkyHorizon` at the
//   horizon line, then `SkyHorizon` to `Ground` at the bottom. With a `SkyMaterial` set, its
//   colour properties "_TopColor", "_HorizonColor" and "_GroundColor" override the fields, so a
//   shared material recolours the sky together with the scene.
// - Distance fade: geometry between `FadeStart` and `FadeEnd` (view depth) blends into the
//   horizon colour (opaque materials) or fades out (glowing ones); beyond `FadeEnd` it is gone.
// - Pixel size is the screen's (`Engine::Screen`).
// - `Main(context)`: the camera on the active object tagged "MainCamera", else the first active
//   camera; null when there is none.
#pragma once

#include <memory>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Projection.hpp"

namespace Engine {

class Material;

class Camera : public Component {
public:
    static constexpr const char* MainCameraTag = "MainCamera";

    float FieldOfView = 60;
    float NearClipPlane = 0.3f;
    float FarClipPlane = 1000;
    Color SkyTop{0.05f, 0.02f, 0.2f, 1};
    Color SkyHorizon{0.6f, 0.2f, 0.6f, 1};
    Color Ground{0.02f, 0.0f, 0.06f, 1};
    std::shared_ptr<Material> SkyMaterial;
    float FadeStart = 40;
    float FadeEnd = 90;

    static Camera* Main(Context& context);

    int PixelWidth() const;
    int PixelHeight() const;

    float GetFieldOfView() const { return FieldOfView; }
    void SetFieldOfView(float degrees) { FieldOfView = degrees; }

    ViewProjection Projection(int width, int height) const;
    ViewProjection Projection() const { return Projection(PixelWidth(), PixelHeight()); }

    // Screen point of a world point: x, y in pixels from the bottom-left corner, z the view depth.
    Vector3 WorldToScreenPoint(Vector3 world) const;

    // The sky colours after the sky material's overrides.
    Color EffectiveSkyTop() const;
    Color EffectiveSkyHorizon() const;
    Color EffectiveGround() const;
};

}  // namespace Engine
