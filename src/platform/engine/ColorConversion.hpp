// HSV <-> RGB, the engine's colour conversion. Hue, saturation and value are each in [0, 1]
// (hue 1 is the same colour as hue 0); the conversion to RGB gives alpha 1.
#pragma once

#include "platform/engine/Math.hpp"

namespace Engine {

// Hue outside [0, 1] wraps around the circle; saturation and value are clamped to [0, 1].
Color HSVToRGB(float h, float s, float v);

// Red, green and blue are clamped to [0, 1] first; alpha is ignored. A grey has hue 0 and
// saturation 0; black has value 0.
void RGBToHSV(Color rgb, float& h, float& s, float& v);

// The colour as 8-bit channels (rounded, clamped).
struct Color32 {
    unsigned char r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color32 p, Color32 q) = default;
};
Color32 ToColor32(Color c);

}  // namespace Engine
