/*
 * Steps the context with the host's calls around each frame, either a given number of times or
 * until something stops it. In the second case each pass times the frame, gets its rate from
 * TargetRate and advances one running deadline, which decides between sleeping, going straight on
 * and leaving the wait to the present. Time is read and slept only through FrameClock.
 */
#include "platform/engine/FrameLoop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/engine/Context.hpp"
#include "platform/engine/Preferences.hpp"

namespace Engine {

namespace {

class SteadyClock final : public FrameClock {
public:
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void SleepUntil(double seconds) override {
        const double wait = seconds - Now();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
};

SteadyClock& DefaultClock() {
    static SteadyClock clock;  // stateless
    return clock;
}

}  // namespace

FramePacing FramePacing::Load(const Preferences& prefs) {
    FramePacing p;
    p.Vsync = prefs.GetString(VsyncKey, "1") != "0";
    const std::string cap = prefs.GetString(FrameCapKey, "0");
    char* end = nullptr;
    // The whole text must parse as a number from 0 to 1000: "144" gives 144, while "60fps", "-5"
    // and an empty text leave the cap at 0.
    const long value = std::strtol(cap.c_str(), &end, 10);
    if (end != cap.c_str() && *end == '\0' && value >= 0 && value <= 1000)
        p.FrameCap = static_cast<int>(value);
    return p;
}

int TargetRate(int targetFrameRate, int displayRefreshRate, int frameCap) {
    // The cap is applied last, so it beats the display: (60, 144, 100) gives 100 and (0, 0, 0)
    // gives 60. The result is at least 1, which the division in RunUntilStopped relies on.
    int rate = std::max(targetFrameRate > 0 ? targetFrameRate : 60, displayRefreshRate);
    if (frameCap > 0) rate = std::min(rate, frameCap);
    return rate;
}

FrameLoop::FrameLoop(Context& context, FrameLoopHost* host, FrameClock* clock)
    : context_(&context), host_(host), clock_(clock != nullptr ? clock : &DefaultClock()) {}

bool FrameLoop::StepFrame() {
    if (host_ != nullptr) host_->BeforeFrame();
    if (context_->QuitRequested()) return false;
    context_->Step();
    if (host_ != nullptr) host_->AfterFrame();
    return true;
}

void FrameLoop::RunFrames(int64_t frames) {
    for (int64_t i = 0; i < frames && !context_->QuitRequested(); ++i)
        if (!StepFrame()) break;
}

void FrameLoop::RunUntilStopped(const std::atomic<bool>& stop) {
    double deadline = clock_->Now();
    while (!stop.load() && !context_->QuitRequested()) {
        const double start = clock_->Now();
        if (!StepFrame()) break;
        const int refresh = host_ != nullptr ? host_->DisplayRefreshRate() : 0;
        const int rate = TargetRate(context_->GetTime().TargetFrameRate(), refresh, frameCap_);
        const double period = 1.0 / rate;
        const double end = clock_->Now();
        lastFrameSeconds_ = end - start;
        // The display's vertical blank paces a vsynced present at the display's rate.
        const bool presentPaces =
            host_ != nullptr && host_->PresentWaitsForVsync() && refresh > 0 && rate >= refresh;
        // With a 10 ms period and deadline 1.000, a frame ending at 1.013 is late for 1.010 but
        // the next deadline stays 1.020; one ending at 1.025 moves it to 1.035.
        deadline = std::max(deadline + period, start);
        if (end > deadline) {
            ++lateFrames_;
            // Late: the next frame starts now; more than a frame late, the deadlines move with it.
            if (end > deadline + period) deadline = end;
            continue;
        }
        if (presentPaces) {
            deadline = end;
            continue;
        }
        clock_->SleepUntil(deadline);
    }
    context_->Quit();
}

}  // namespace Engine
