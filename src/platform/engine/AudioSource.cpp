/*
 * Ties an audio player to a component's life: Awake creates it on the context's audio system,
 * enabling and disabling start and stop it, and OnDestroy releases it. Access outside that span
 * throws std::logic_error.
 */
#include "platform/engine/AudioSource.hpp"

#include <stdexcept>

#include "platform/engine/Context.hpp"

namespace Engine {

AudioPlayer& AudioSource::Player() {
    if (!player_) throw std::logic_error("AudioSource used before Awake or after OnDestroy");
    return *player_;
}

const AudioPlayer& AudioSource::Player() const {
    if (!player_) throw std::logic_error("AudioSource used before Awake or after OnDestroy");
    return *player_;
}

void AudioSource::Awake() {
    player_ = std::make_unique<AudioPlayer>(GetContext().Audio().System());
}

void AudioSource::OnEnable() {
    // Without a player or a clip, enabling does nothing.
    if (playOnAwake_ && player_ && player_->clip()) player_->Play();
}

void AudioSource::OnDisable() {
    if (player_) player_->Stop();
}

void AudioSource::OnDestroy() {
    player_.reset();
}

}  // namespace Engine
