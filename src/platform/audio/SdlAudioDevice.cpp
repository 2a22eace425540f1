#include "platform/audio/SdlAudioDevice.hpp"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

namespace Engine {

SdlAudioDevice::SdlAudioDevice(AudioSystem& system, int bufferFrames)
    : system_(system), epoch_(std::chrono::steady_clock::now()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(std::string("Cannot start audio: ") + SDL_GetError());
    }
    SDL_AudioSpec want{};
    want.freq = system.SampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = AudioSystem::kChannels;
    want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 8192));
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("Cannot open audio output: " + reason);
    }
    bufferFrames_ = have.samples;
    if (const char* driver = SDL_GetCurrentAudioDriver()) driver_ = driver;
    system_.SetClockSource(this);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    system_.SetClockSource(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    const int frames = length / static_cast<int>(sizeof(float) * AudioSystem::kChannels);
    auto lock = self->system_.Lock();
    self->callbackFrame_ = self->system_.FramesRendered();
    self->callbackTime_ = self->NowSeconds();
    self->started_ = true;
    self->system_.RenderLocked(reinterpret_cast<float*>(stream), frames);
}

double SdlAudioDevice::HeardFrame() const {
    if (!started_) return 0.0;
    // The buffer being filled is heard after the one playing now; between callbacks the heard
    // frame advances with the steady clock, but not past what has been mixed.
    const double latency = bufferFrames_;
    const double elapsed = std::max(0.0, NowSeconds() - callbackTime_) * system_.SampleRate();
    return static_cast<double>(callbackFrame_) - latency + std::min(elapsed, static_cast<double>(bufferFrames_));
}

double SdlAudioDevice::NowSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

}  // namespace Engine
