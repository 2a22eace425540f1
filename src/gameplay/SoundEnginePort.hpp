// The play object's SoundEngine as the game controller's sound.
#pragma once

#include "gameplay/PlayPorts.hpp"
#include "gameplay/SoundEngine.hpp"

namespace Lumenrun {

// Adapts a SoundEngine to the IPlaySound interface by forwarding calls to it. The port holds no
// playback state of its own, only a reference, so the engine must outlive it.
class SoundEnginePort : public IPlaySound {
public:
    explicit SoundEnginePort(SoundEngine& engine) : engine_(engine) {}

    // The whole-number tempo is widened to float for the engine, and the callback is moved on, so
    // the port keeps no copy of it.
    void Load(const std::string& songId, int32_t bpm, std::function<void()> endLoading) override {
        engine_.Load(songId, static_cast<float>(bpm), std::move(endLoading));
    }
    void LoadClip(Engine::AudioClipPtr clip, int32_t bpm, std::function<void()> endLoading) override {
        engine_.LoadClip(std::move(clip), static_cast<float>(bpm), std::move(endLoading));
    }
    // Presence is derived from the length: a clip counts only once the engine reports more than 0
    // seconds for it.
    bool HasClip() const override { return engine_.GetAudioLength() > 0.0f; }
    void Play() override { engine_.Play(); }
    void Stop(float duration) override { engine_.Stop(duration); }
    void SetTime(float trackTime) override { engine_.SetTime(trackTime); }
    void SetAudioPosition(float time) override { engine_.SetAudioPosition(time); }
    float GetAudioPosition() const override { return engine_.GetAudioPosition(); }
    float GetAudioLength() const override { return engine_.GetAudioLength(); }
    bool IsPlaying() const override { return engine_.IsPlaying(); }
    void SetIsPerfectLine(bool perfect) override { engine_.IsPerfectLine = perfect; }
    int32_t LoopCounter() const override { return engine_.LoopCounter(); }
    float Pitch() const override { return engine_.Pitch; }
    void Pause() override { engine_.PausePlayback(); }
    void Resume() override { engine_.ResumePlayback(); }

private:
    SoundEngine& engine_;
};

}  // namespace Lumenrun
