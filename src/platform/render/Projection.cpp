/*
 * Turns a camera pose and lens settings into the constants used to project points, forcing them
 * into a usable range.
 */
#include "platform/render/Projection.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

ViewProjection ViewProjection::Make(Vector3 position, Quaternion rotation, float fovDegrees, int width,
                                    int height, float nearClip, float farClip) {
    ViewProjection p;
    p.eye = position;
    p.inverseRotation = rotation.Inverse();
    float fov = std::clamp(fovDegrees, 1.0f, 179.0f) * 3.14159265358979f / 180.0f;
    // At 90 degrees and height 720 this is 360 / tan(45) = 360 pixels.
    p.focal = static_cast<float>(std::max(height, 1)) * 0.5f / std::tan(fov * 0.5f);
    p.centerX = static_cast<float>(width) * 0.5f;
    p.centerY = static_cast<float>(height) * 0.5f;
    // A positive near plane keeps the division by view z finite.
    p.nearClip = std::max(nearClip, 1e-3f);
    p.farClip = std::max(farClip, p.nearClip * 2);
    return p;
}

}  // namespace Engine
