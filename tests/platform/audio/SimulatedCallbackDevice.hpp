// A callback device on a simulated time base: it asks for a buffer every BufferFrames / rate
// seconds, each callback late by a random jitter, and reports positions the way SdlAudioDevice
// does (CallbackClock). Lets a test or benchmark run minutes of playback in milliseconds and
// compare the game clock with the true heard position.
#pragma once

#include <random>
#include <vector>

#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/CallbackClock.hpp"

namespace TestSupport {

class SimulatedCallbackDevice : public Engine::AudioClockSource {
public:
    SimulatedCallbackDevice(Engine::AudioSystem& system, int bufferFrames, double maxJitterSeconds,
                            unsigned seed)
        : system_(system),
          clock_(system.SampleRate(), bufferFrames),
          maxJitter_(maxJitterSeconds),
          random_(seed),
          buffer_(static_cast<size_t>(bufferFrames) * Engine::AudioSystem::kChannels) {
        system_.SetClockSource(this);
        ScheduleNext();
    }
    ~SimulatedCallbackDevice() override { system_.SetClockSource(nullptr); }

    // Moves simulated time to `t`, running every callback due by then.
    void AdvanceTo(double t) {
        while (nextCallback_ <= t) {
            now_ = nextCallback_;
            {
                auto lock = system_.Lock();
                clock_.OnCallback(system_.FramesRendered(), now_);
                system_.RenderLocked(buffer_.data(), clock_.BufferFrames());
            }
            ++callbacks_;
            ScheduleNext();
        }
        now_ = t;
    }
    // The frame the listener hears at the current time: the device consumes at exactly its rate,
    // one buffer behind the block being filled.
    double TrueHeardFrame() const { return now_ * system_.SampleRate() - clock_.BufferFrames(); }

    double HeardFrame() const override { return clock_.HeardFrame(now_); }
    double NowSeconds() const override { return now_; }
    bool Smoothed() const override { return true; }

private:
    void ScheduleNext() {
        const double due = static_cast<double>(callbacks_) * clock_.BufferFrames() / system_.SampleRate();
        nextCallback_ = due + std::uniform_real_distribution<double>(0.0, maxJitter_)(random_);
    }

    Engine::AudioSystem& system_;
    Engine::CallbackClock clock_;
    double maxJitter_;
    std::mt19937 random_;
    std::vector<float> buffer_;
    double now_ = 0.0;
    double nextCallback_ = 0.0;
    long callbacks_ = 0;
};

}  // namespace TestSupport
