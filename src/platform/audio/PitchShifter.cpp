#include "platform/audio/PitchShifter.hpp"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Frames of delay that cover what SoundTouch holds back at any pitch from 0.25 to 4 at 44.1 kHz
// (its sequence and seek windows); the mixer tests check 0.25, 0.5, 2 and 4 (70 ms underran).
constexpr double kLatencySeconds = 0.1;

}  // namespace

PitchShifter::PitchShifter(int sampleRate)
    : touch_(std::make_unique<soundtouch::SoundTouch>()),
      sampleRate_(sampleRate),
      latency_(static_cast<int>(std::lround(kLatencySeconds * sampleRate))) {
    touch_->setSampleRate(static_cast<unsigned>(sampleRate));
    touch_->setChannels(2);
    touch_->setSetting(SETTING_USE_QUICKSEEK, 1);
    touch_->setPitch(1.0);
    overlapMs_ = touch_->getSetting(SETTING_OVERLAP_MS);
    fifo_.assign(static_cast<size_t>(latency_) * 2, 0.0f);
}

PitchShifter::~PitchShifter() = default;

int PitchShifter::LatencyFrames() const {
    return latency_ + static_cast<int>(std::lround(overlapMs_ / 1000.0 * sampleRate_ * pitch_));
}

void PitchShifter::SetPitch(float factor) {
    if (!std::isfinite(factor)) return;
    factor = std::clamp(factor, 0.25f, 4.0f);
    if (factor == pitch_) return;
    pitch_ = factor;
    touch_->setPitch(factor);
}

void PitchShifter::Process(float* interleavedStereo, int frames) {
    touch_->putSamples(interleavedStereo, static_cast<unsigned>(frames));
    // Drain everything SoundTouch has ready into the queue behind the delay.
    while (true) {
        const unsigned ready = touch_->numSamples();
        if (ready == 0) break;
        scratch_.resize(static_cast<size_t>(ready) * 2);
        const unsigned got = touch_->receiveSamples(scratch_.data(), ready);
        if (got == 0) break;
        size_t skip = 0;
        if (debt_ > 0) {
            skip = std::min<size_t>(debt_, got);
            debt_ -= skip;
        }
        fifo_.insert(fifo_.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(skip * 2),
                     scratch_.begin() + static_cast<std::ptrdiff_t>(got) * 2);
    }
    const size_t available = (fifo_.size() - fifoStart_) / 2;
    const size_t take = std::min<size_t>(available, static_cast<size_t>(frames));
    std::copy_n(fifo_.begin() + static_cast<std::ptrdiff_t>(fifoStart_), take * 2, interleavedStereo);
    std::fill(interleavedStereo + take * 2, interleavedStereo + static_cast<size_t>(frames) * 2, 0.0f);
    // Frames sent as silence are owed: the next ones to arrive are dropped so the delay stays put.
    debt_ += static_cast<size_t>(frames) - take;
    underruns_ += take < static_cast<size_t>(frames) ? 1 : 0;
    fifoStart_ += take * 2;
    if (fifoStart_ > fifo_.size() / 2) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(fifoStart_));
        fifoStart_ = 0;
    }
}

}  // namespace Engine
