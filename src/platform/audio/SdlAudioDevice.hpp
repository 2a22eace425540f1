#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/CallbackClock.hpp"

namespace Engine {

// The game's device: an SDL2 output stream (float, stereo, the system's rate) whose callback
// thread pulls the mix. It reports the heard frame from the last callback's position, the buffer
// latency and a steady clock, and asks players to smooth the positions they report.
class SdlAudioDevice : public AudioClockSource {
public:
    // Throws std::runtime_error when no output can be opened (the text names SDL's reason).
    explicit SdlAudioDevice(AudioSystem& system, int bufferFrames = 1024);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int BufferFrames() const { return clock_.BufferFrames(); }
    const std::string& DriverName() const { return driver_; }

    double HeardFrame() const override;
    double NowSeconds() const override;
    bool Smoothed() const override { return true; }

private:
    static void Callback(void* user, uint8_t* stream, int length);

    AudioSystem& system_;
    uint32_t device_ = 0;
    std::string driver_;
    std::chrono::steady_clock::time_point epoch_;
    CallbackClock clock_;  // written by the callback under the system lock
};

}  // namespace Engine
