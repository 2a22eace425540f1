// The equalizer displays' common base: a component that draws the spectrum of an audio player
// once it has been given one.
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Engine {
class AudioSource;
}

namespace Lumenrun {

class IEqualizer : public Engine::Component {
public:
    bool IsPerfect = false;

    Engine::AudioSource* AudioSource() const { return audioSource; }
    // Setting a player starts the display.
    void SetAudioSource(Engine::AudioSource* source) {
        audioSource = source;
        IsInitAudioSource = source != nullptr;
    }
    bool HasAudioSource() const { return IsInitAudioSource; }

protected:
    // Nothing is drawn until an audio player is set.
    bool IsInitAudioSource = false;

private:
    Engine::AudioSource* audioSource = nullptr;
};

}  // namespace Lumenrun
