#pragma once

namespace Engine {

// The smooth, monotonic playback position the game reads as its clock.
//
// The device reports where playback is only at its callbacks (every 5-25 ms, with jitter). Between
// reads this clock runs on a steady time base at the playback rate and closes the error to the
// device-derived position gradually (a time constant of kConvergeSeconds, so the result does not
// depend on how often it is read); it jumps to the device position when the error grows past
// kSnapSeconds, and it never runs backwards. Positions and rates are in seconds of the song.
class PlaybackClock {
public:
    static constexpr double kSnapSeconds = 0.05;
    static constexpr double kConvergeSeconds = 0.1;

    // Starts again at `position` (a seek, a start, a resume).
    void Reset(double position);
    // `raw`: the position derived from the device at `now` (steady seconds); `rate`: song seconds
    // per second. Returns the smoothed position.
    double Update(double raw, double now, double rate);
    double Value() const { return value_; }

private:
    double value_ = 0.0;
    double lastNow_ = 0.0;
    bool hasTime_ = false;
};

}  // namespace Engine
