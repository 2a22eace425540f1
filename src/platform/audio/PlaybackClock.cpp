/*
 * Blends device positions into a steadily advancing clock value.
 */
#include "platform/audio/PlaybackClock.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

void PlaybackClock::Reset(double position) {
    value_ = position;
    hasTime_ = false;
}

double PlaybackClock::Update(double raw, double now, double rate) {
    const double dt = hasTime_ ? std::max(0.0, now - lastNow_) : 0.0;
    lastNow_ = now;
    hasTime_ = true;
    const double predicted = value_ + dt * rate;
    const double error = raw - predicted;
    // A reading 0.02 s ahead after 0.01 s closes a tenth of the error, 0.002 s.
    const double next =
        std::abs(error) > kSnapSeconds ? raw : predicted + error * std::min(1.0, dt / kConvergeSeconds);
    // Holds the value even when raw snaps backwards.
    value_ = std::max(value_, next);
    return value_;
}

}  // namespace Engine
