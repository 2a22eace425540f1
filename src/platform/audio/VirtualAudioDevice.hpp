#pragma once

#include <vector>

#include "platform/audio/AudioSystem.hpp"

namespace Engine {

// The device of headless runs and tests: the frame loop advances it by each frame's duration and
// it mixes exactly that many frames (fractions carried over), so playback follows game time and a
// run with a fixed frame duration is reproducible. Positions are exact (no smoothing).
class VirtualAudioDevice : public AudioClockSource {
public:
    explicit VirtualAudioDevice(AudioSystem& system);
    ~VirtualAudioDevice() override;
    VirtualAudioDevice(const VirtualAudioDevice&) = delete;
    VirtualAudioDevice& operator=(const VirtualAudioDevice&) = delete;

    void Advance(double seconds);
    // Keeps what is mixed (interleaved stereo) for inspection until TakeCaptured.
    void SetCapture(bool capture) { capture_ = capture; }
    std::vector<float> TakeCaptured();

    double HeardFrame() const override;
    double NowSeconds() const override;
    bool Smoothed() const override { return false; }

private:
    AudioSystem& system_;
    double pending_ = 0.0;
    bool capture_ = false;
    std::vector<float> buffer_;
    std::vector<float> captured_;
};

}  // namespace Engine
