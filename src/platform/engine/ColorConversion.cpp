/*
 * Converts colours between floating-point RGB and HSV and packs them into 8-bit channels. Both HSV
 * directions divide the hue circle into six sectors, and the two conversions are written to mirror
 * each other's sector order.
 */
#include "platform/engine/ColorConversion.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

Color HSVToRGB(float h, float s, float v) {
    h = h - std::floor(h);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    if (s == 0) return {v, v, v, 1};
    float sector = h * 6.0f;
    int i = static_cast<int>(sector);
    if (i >= 6) i = 0;
    // Position inside the sector: h 0.25 with s and v at 1 gives sector 1.5, so i is 1, f is 0.5
    // and the result is (0.5, 1, 0).
    float f = sector - static_cast<float>(i);
    float p = v * (1 - s);
    float q = v * (1 - s * f);
    float t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

void RGBToHSV(Color rgb, float& h, float& s, float& v) {
    float r = std::clamp(rgb.r, 0.0f, 1.0f);
    float g = std::clamp(rgb.g, 0.0f, 1.0f);
    float b = std::clamp(rgb.b, 0.0f, 1.0f);
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float delta = max - min;
    v = max;
    if (max <= 0 || delta <= 0) {
        h = 0;
        s = 0;
        return;
    }
    s = delta / max;
    float hue;
    if (max == r)
        hue = (g - b) / delta;
    else if (max == g)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue /= 6.0f;
    // Red with more blue than green lands below zero: (1, 0, 0.5) gives -0.5 / 6, which wraps to
    // about 0.917.
    if (hue < 0) hue += 1.0f;
    if (hue >= 1.0f) hue -= 1.0f;
    h = hue;
}

Color32 ToColor32(Color c) {
    auto to8 = [](float x) {
        // Clamping first keeps the rounded value within 0 to 255; 0.5 becomes 127.5 and rounds up
        // to 128.
        return static_cast<unsigned char>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
    };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

}  // namespace Engine
