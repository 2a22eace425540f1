// Perspective projection of the scene's camera. View space: x right, y up, z forward (the
// camera's local axes); screen space: pixels, x right, y down, origin at the top-left corner.
#pragma once

#include <optional>

#include "platform/engine/Math.hpp"

namespace Engine {

struct ViewProjection {
    Vector3 eye;
    Quaternion inverseRotation;
    float focal = 1;  // pixels per unit of x/z (and y/z)
    float centerX = 0, centerY = 0;
    float nearClip = 0.3f, farClip = 1000;

    // `fovDegrees` is the vertical field of view; it is kept within (1, 179) degrees.
    static ViewProjection Make(Vector3 position, Quaternion rotation, float fovDegrees, int width, int height,
                               float nearClip, float farClip);

    Vector3 ToView(Vector3 world) const { return inverseRotation * (world - eye); }
    // `view.z` must be positive.
    Vector2 ToScreen(Vector3 view) const {
        float inv = 1.0f / view.z;
        return {centerX + view.x * focal * inv, centerY - view.y * focal * inv};
    }
    // None for points not in front of the near plane.
    std::optional<Vector2> WorldToScreen(Vector3 world) const {
        Vector3 v = ToView(world);
        if (v.z < nearClip) return std::nullopt;
        return ToScreen(v);
    }
};

}  // namespace Engine
