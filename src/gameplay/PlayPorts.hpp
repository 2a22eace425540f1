// What the game controller needs of the components it drives on the play object: the sound
// engine, the colour controller and the effects controller. The play scene wires the real
// components through these; tests wire scripted ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/FXSceneState.hpp"
#include "platform/audio/AudioClip.hpp"

namespace Lumenrun {

class IPlaySound {
public:
    virtual ~IPlaySound() = default;
    // Loads the song's audio; `endLoading` runs once loading ended, with or without a clip.
    virtual void Load(const std::string& songId, int32_t bpm, std::function<void()> endLoading) = 0;
    // Plays a clip the caller loaded (a content-tool song's download); `endLoading` as for Load.
    virtual void LoadClip(Engine::AudioClipPtr clip, int32_t bpm, std::function<void()> endLoading) = 0;
    // A clip was loaded by the last Load.
    virtual bool HasClip() const = 0;
    virtual void Play() = 0;
    // Fades the music out over `duration` seconds.
    virtual void Stop(float duration) = 0;
    virtual void SetTime(float trackTime) = 0;
    virtual void SetAudioPosition(float time) = 0;
    // Seconds of music played, growing across loops of the song.
    virtual float GetAudioPosition() const = 0;
    virtual float GetAudioLength() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetIsPerfectLine(bool perfect) = 0;
    virtual int32_t LoopCounter() const = 0;
    virtual float Pitch() const = 0;
    // Holds the music where the listener is (a paused run) and goes on from there; the position
    // read after Resume continues from the one read before Pause.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class IPlayColors {
public:
    virtual ~IPlayColors() = default;
    virtual void Init(int32_t startH, int32_t endH) = 0;
    virtual void SetIsPerfect(bool perfect) = 0;
};

class IPlayEffects {
public:
    virtual ~IPlayEffects() = default;
    virtual void TurnOnBackground(int32_t trackIndex) = 0;
    virtual void TurnOnBackgroundEffects(int32_t trackIndex) = 0;
    virtual void SetFxState(FXSceneState state) = 0;
    // Sets `perfectFactor`, then applies it (UpdatePerfectFactor).
    virtual void SetPerfectFactor(float factor) = 0;
};

}  // namespace Lumenrun
