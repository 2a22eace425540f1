// The player as a scene component: it lives with its game object and plays through the context's
// audio engine.
//
// Contract:
// - The player exists from Awake to OnDestroy (Player() before Awake is an error).
// - Enabling the component plays its clip when `playOnAwake` is set (the default) and a clip is
//   there; disabling it stops playback, as does destroying it.
#pragma once

#include <memory>

#include "platform/audio/AudioPlayer.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine {

class AudioSource : public Component {
public:
    AudioPlayer& Player();
    const AudioPlayer& Player() const;

    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::unique_ptr<AudioPlayer> player_;
    bool playOnAwake_ = true;
};

}  // namespace Engine
