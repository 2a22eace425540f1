#include "platform/engine/FrameLoop.hpp"

#include <chrono>
#include <thread>

#include "platform/engine/Context.hpp"

namespace Engine {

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
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    while (!stop.load() && !context_->QuitRequested()) {
        if (!StepFrame()) break;
        int32_t fps = context_->GetTime().TargetFrameRate();
        if (fps <= 0) fps = 60;
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        auto now = Clock::now();
        if (next < now) next = now;  // running late: do not try to catch up
        std::this_thread::sleep_until(next);
    }
    context_->Quit();
}

}  // namespace Engine
