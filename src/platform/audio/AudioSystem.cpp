/*
 * Sums the registered players and groups into the block a device asks for, and reports which
 * output frame the listener hears. Registration and rendering take the same mutex, so the lists
 * cannot change partway through a block. The position queries take no lock themselves because they
 * read the clock and frame count together with the caller's other state.
 */
#include "platform/audio/AudioSystem.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioPlayer.hpp"

namespace Engine {

AudioSystem::AudioSystem(int sampleRate) : sampleRate_(sampleRate) {
    mix_.resize(static_cast<size_t>(kSliceFrames) * kChannels);
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::Render(float* out, int frames) {
    std::lock_guard lock(mutex_);
    RenderLocked(out, frames);
}

void AudioSystem::RenderLocked(float* out, int frames) {
    // A request for 1200 frames runs as slices of 512, 512 and 176.
    for (int offset = 0; offset < frames; offset += kSliceFrames) {
        const int n = std::min(kSliceFrames, frames - offset);
        float* o = out + static_cast<size_t>(offset) * kChannels;
        std::fill_n(o, static_cast<size_t>(n) * kChannels, 0.0f);
        for (auto* group : groups_) group->Begin(n);
        for (auto* player : players_) player->RenderLocked(n, framesRendered_, o);
        for (auto* group : groups_) group->ProcessInto(o, n);
        // Clamped only after everything is summed: two sources at 0.8 give 1.0, not 1.6.
        for (size_t i = 0; i < static_cast<size_t>(n) * kChannels; ++i) o[i] = std::clamp(o[i], -1.0f, 1.0f);
        // Advanced last, so every player in a slice is given the same first frame number.
        framesRendered_ += n;
    }
}

void AudioSystem::SetClockSource(const AudioClockSource* source) {
    std::lock_guard lock(mutex_);
    clock_ = source;
}

void AudioSystem::SetListenerOffset(double seconds) {
    if (!std::isfinite(seconds)) return;
    std::lock_guard lock(mutex_);
    listenerOffsetFrames_ = seconds * sampleRate_;
}

double AudioSystem::ListenerOffset() const {
    std::lock_guard lock(mutex_);
    return listenerOffsetFrames_ / sampleRate_;
}

double AudioSystem::HeardFrame() const {
    const double heard = clock_ ? clock_->HeardFrame() : static_cast<double>(framesRendered_);
    // May be negative: with nothing rendered and a 0.2 s offset at 44100 Hz, the result is -8820.
    return heard - listenerOffsetFrames_;
}

double AudioSystem::NowSeconds() const {
    return clock_ ? clock_->NowSeconds() : static_cast<double>(framesRendered_) / sampleRate_;
}

bool AudioSystem::Smoothed() const {
    return clock_ != nullptr && clock_->Smoothed();
}

void AudioSystem::AddPlayer(AudioPlayer* player) {
    std::lock_guard lock(mutex_);
    players_.push_back(player);
}

void AudioSystem::RemovePlayer(AudioPlayer* player) {
    std::lock_guard lock(mutex_);
    std::erase(players_, player);
}

void AudioSystem::AddGroup(AudioMixerGroup* group) {
    std::lock_guard lock(mutex_);
    groups_.push_back(group);
}

void AudioSystem::RemoveGroup(AudioMixerGroup* group) {
    std::lock_guard lock(mutex_);
    std::erase(groups_, group);
}

}  // namespace Engine
