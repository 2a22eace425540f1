/*
 * Drives the audio system without hardware: elapsed time is turned into whole frames, which are
 * rendered in chunks and optionally captured. The system's rendered frame count serves as both
 * position and clock, so time stands still between renders. The device registers itself as clock
 * source, so the system must outlive it.
 */
#include "platform/audio/VirtualAudioDevice.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {
constexpr int kChunkFrames = 4096;
// A longer step (a debugger pause, a hostile frame time) is cut to this.
constexpr double kMaxAdvanceSeconds = 10.0;
}  // namespace

VirtualAudioDevice::VirtualAudioDevice(AudioSystem& system) : system_(system) {
    system_.SetClockSource(this);
}

VirtualAudioDevice::~VirtualAudioDevice() {
    system_.SetClockSource(nullptr);
}

void VirtualAudioDevice::Advance(double seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(seconds > 0.0)) return;
    pending_ += std::min(seconds, kMaxAdvanceSeconds) * system_.SampleRate();
    // At 44100 Hz a step of 1/144 s is 306.25 frames: 306 are rendered and 0.25 waits for later
    // steps.
    const double whole = std::floor(pending_);
    pending_ -= whole;
    auto frames = static_cast<int64_t>(whole);
    buffer_.resize(static_cast<size_t>(kChunkFrames) * AudioSystem::kChannels);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<int64_t>(frames, kChunkFrames));
        system_.Render(buffer_.data(), n);
        if (capture_)
            captured_.insert(captured_.end(), buffer_.begin(),
                             buffer_.begin() + static_cast<ptrdiff_t>(n) * AudioSystem::kChannels);
        frames -= n;
    }
}

std::vector<float> VirtualAudioDevice::TakeCaptured() {
    return std::exchange(captured_, {});
}

double VirtualAudioDevice::HeardFrame() const {
    return static_cast<double>(system_.FramesRendered());
}

double VirtualAudioDevice::NowSeconds() const {
    return static_cast<double>(system_.FramesRendered()) / system_.SampleRate();
}

}  // namespace Engine
