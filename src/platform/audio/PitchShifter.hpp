#pragma once

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace Engine {

// Key change without a tempo change (SoundTouch) over interleaved stereo, with a constant delay:
// the output lags the input by LatencyFrames(), so a clock can subtract it. At pitch 1 the signal only passes
// through that delay.
class PitchShifter {
public:
    explicit PitchShifter(int sampleRate);
    ~PitchShifter();
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // The factor (clamped to 0.25 ... 4) and the delay SoundTouch adds at it (measured with
    // StretchDelayFrames, which costs a few milliseconds; callers that change the pitch on a
    // thread the audio callback waits for pass a value measured beforehand).
    void SetPitch(float factor);
    void SetPitch(float factor, double stretchDelayFrames);
    float Pitch() const { return pitch_; }
    // Total delay: the queue's fixed part plus SoundTouch's own at this pitch.
    int LatencyFrames() const;

    static float ClampPitch(float factor);
    // The mean delay (output frames) between a transient going into SoundTouch, set up as this
    // class sets it up, and its coming out at `factor`: clicks at several phases are sent through
    // a fresh instance and found again. 0 at 1, where SoundTouch passes samples through; at other
    // factors each transient lands within a few milliseconds of the mean (its overlap-add
    // chooses where), which no constant can follow.
    static double StretchDelayFrames(int sampleRate, float factor);
    // Blocks that SoundTouch could not fill in time (each one a short gap); 0 in normal use.
    int Underruns() const { return underruns_; }
    void Process(float* interleavedStereo, int frames);

private:
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    float pitch_ = 1.0f;
    int sampleRate_;
    int latency_;
    double stretchDelay_ = 0.0;
    // Output waiting to be sent, interleaved stereo; starts with `latency_` frames of silence.
    std::vector<float> fifo_;
    size_t fifoStart_ = 0;
    size_t debt_ = 0;
    int underruns_ = 0;
    std::vector<float> scratch_;
};

}  // namespace Engine
