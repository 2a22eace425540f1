#pragma once

#include <vector>

namespace Engine {

// One key of an animation curve: the value at a time and the slopes arriving and leaving.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// A curve through keyframes, evaluated as a cubic Hermite spline between neighbouring keys
// (the left key's out-tangent, the right key's in-tangent). Before the first key and after the
// last one the curve holds the end value; a curve without keys is 0 everywhere.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are kept sorted by time; keys given out of order are sorted stably.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    const std::vector<Keyframe>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    // A NaN time gives the first key's value.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace Engine
