/*
 * Opens an SDL output whose callback pulls mixed frames from the audio system, and acts as that
 * system's clock source. Each callback records its first frame with a steady time, and HeardFrame
 * extrapolates from that pair. The system's lock covers the recording and the mixing together.
 */
#include "platform/audio/SdlAudioDevice.hpp"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

namespace Engine {

SdlAudioDevice::SdlAudioDevice(AudioSystem& system, int bufferFrames)
    : system_(system), epoch_(std::chrono::steady_clock::now()), clock_(system.SampleRate(), bufferFrames) {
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
        // The destructor does not run when the constructor throws, so the subsystem is released
        // here, after the error text is copied.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("Cannot open audio output: " + reason);
    }
    // SDL may grant a different buffer size than requested, and the clock subtracts the real one.
    clock_.SetBufferFrames(have.samples);
    if (const char* driver = SDL_GetCurrentAudioDriver()) driver_ = driver;
    system_.SetClockSource(this);
    // SDL opens devices paused; starting last means the first callback finds the clock ready.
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
    // Taken before rendering, which advances the frame count past this block's start.
    self->clock_.OnCallback(self->system_.FramesRendered(), self->NowSeconds());
    self->system_.RenderLocked(reinterpret_cast<float*>(stream), frames);
}

double SdlAudioDevice::HeardFrame() const {
    return clock_.HeardFrame(NowSeconds());
}

double SdlAudioDevice::NowSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

}  // namespace Engine
