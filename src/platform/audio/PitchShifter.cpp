#include "platform/audio/PitchShifter.hpp"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Frames of delay that cover what SoundTouch holds back at any pitch from 0.25 to 4 at 44.1 kHz
// (its sequence and seek windows); the mixer tests check 0.25, 0.5, 2 and 4 (70 ms underran).
constexpr double kLatencySeconds = 0.1;

void Configure(soundtouch::SoundTouch& touch, int sampleRate, float pitch) {
    touch.setSampleRate(static_cast<unsigned>(sampleRate));
    touch.setChannels(2);
    touch.setSetting(SETTING_USE_QUICKSEEK, 1);
    touch.setPitch(pitch);
}

}  // namespace

PitchShifter::PitchShifter(int sampleRate)
    : touch_(std::make_unique<soundtouch::SoundTouch>()),
      sampleRate_(sampleRate),
      latency_(static_cast<int>(std::lround(kLatencySeconds * sampleRate))) {
    Configure(*touch_, sampleRate, 1.0f);
    fifo_.assign(static_cast<size_t>(latency_) * 2, 0.0f);
}

PitchShifter::~PitchShifter() = default;

int PitchShifter::LatencyFrames() const {
    return latency_ + static_cast<int>(std::lround(stretchDelay_));
}

float PitchShifter::ClampPitch(float factor) {
    return std::clamp(factor, 0.25f, 4.0f);
}

void PitchShifter::SetPitch(float factor) {
    if (!std::isfinite(factor)) return;
    SetPitch(factor, StretchDelayFrames(sampleRate_, ClampPitch(factor)));
}

void PitchShifter::SetPitch(float factor, double stretchDelayFrames) {
    if (!std::isfinite(factor)) return;
    factor = ClampPitch(factor);
    if (factor == pitch_) return;
    pitch_ = factor;
    stretchDelay_ = stretchDelayFrames;
    touch_->setPitch(factor);
}

double PitchShifter::StretchDelayFrames(int sampleRate, float factor) {
    factor = ClampPitch(factor);
    if (factor == 1.0f) return 0.0;
    // Clicks a fifth of a second apart, each shifted by a prime number of frames against the
    // processing blocks and SoundTouch's windows, 3 ms of a decaying 2 kHz tone at full level.
    constexpr int kClicks = 12;
    constexpr int kBlock = 512;
    const int spacing = sampleRate / 5;
    const int clickFrames = sampleRate * 3 / 1000;
    const int lead = sampleRate / 4;
    const int total = lead + spacing * (kClicks + 2);
    std::vector<float> input(static_cast<size_t>(total) * 2, 0.0f);
    std::vector<int> at;
    for (int k = 0; k < kClicks; ++k) {
        const int start = lead + k * spacing + k * 37;
        at.push_back(start);
        for (int i = 0; i < clickFrames; ++i) {
            const double x = static_cast<double>(i) / sampleRate;
            const auto v =
                static_cast<float>(std::exp(-x * 1000.0) * std::cos(2 * 3.141592653589793 * 2000.0 * x));
            input[static_cast<size_t>(start + i) * 2] = input[static_cast<size_t>(start + i) * 2 + 1] = v;
        }
    }
    soundtouch::SoundTouch touch;
    Configure(touch, sampleRate, factor);
    std::vector<float> output;
    std::vector<float> scratch(static_cast<size_t>(kBlock) * 8);
    for (int offset = 0; offset < total; offset += kBlock) {
        const int n = std::min(kBlock, total - offset);
        touch.putSamples(&input[static_cast<size_t>(offset) * 2], static_cast<unsigned>(n));
        while (const unsigned got =
                   touch.receiveSamples(scratch.data(), static_cast<unsigned>(scratch.size() / 2)))
            output.insert(output.end(), scratch.begin(),
                          scratch.begin() + static_cast<std::ptrdiff_t>(got) * 2);
    }
    // Each click is found again as the first sample past a third of its level after the previous
    // click's window; the delay is the mean of what was found.
    double sum = 0;
    int found = 0;
    const auto frames = static_cast<int>(output.size() / 2);
    for (int k = 0; k < kClicks; ++k) {
        const int from = std::max(0, at[static_cast<size_t>(k)] - spacing / 4);
        const int to = std::min(frames, at[static_cast<size_t>(k)] + spacing * 3 / 4);
        for (int i = from; i < to; ++i) {
            if (std::abs(output[static_cast<size_t>(i) * 2]) >= 0.33f) {
                sum += i - at[static_cast<size_t>(k)];
                ++found;
                break;
            }
        }
    }
    return found > 0 ? sum / found : 0.0;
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
