// The play scene's audio: the song, which is the game's clock, and the orb bell.
//
// - The song plays on the AudioSource of this object, through the mixer group "Pitch Group" of
//   the mixer "AudioMixer", looping. Each wrap raises `LoopCounter` and `Pitch` (by
//   `PitchInrease`); the mixer's "PitchValue" is always the inverse of the song's pitch, so the
//   key stays while the speed rises. `GetAudioPosition` is the song time played across loops.
// - The bell plays on the child "Audio_Circles", straight to the device, outside the group.
// - Every frame while the song plays, the mixer's "LowpassFreq" moves towards open while
//   `IsPerfectLine` and towards closed otherwise, within the settings' bounds.
// - The object's AudioSource must be added before this component.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Tween.hpp"

namespace Engine {
class AudioSource;
}

namespace Lumenrun {

class GameSettings;
class IEqualizer;

class SoundEngine : public ReceiverComponentOf<SignalCollectable, SignalGame> {
public:
    float Pitch = 1.0f;
    // Added to Pitch at every loop of the song.
    float PitchInrease = 0.0f;
    // Played for a collected orb or hoop.
    Engine::AudioClipPtr DefaultOrbsBell;
    // Whether the last judgement was perfect; drives the low-pass.
    bool IsPerfectLine = false;

    float TrackLength() const { return trackLength; }
    int32_t LoopCounter() const { return loopCounter; }
    float AbsoluteSPB() const { return absoluteSPB; }

    // Prepares the bell and the mixer and fetches the song's clip; `endLoading` is called when the
    // fetch ends, with or without a clip.
    void Load(const std::string& songId, float bpm, std::function<void()> endLoading);
    // The same with a clip the caller loaded; `endLoading` is called on the next frame.
    void LoadClip(Engine::AudioClipPtr clip, float bpm, std::function<void()> endLoading);
    // Volume 0, then, 0.0001 s later, playback from the current time with a 1 s fade-in to the
    // player's music volume (also
    // while a Stop's fade-out is still under way: the song goes on, it does not restart).
    void Play();
    // A 1 s fade-out, then pause; the argument is not used.
    void Stop(float duration);
    // Pauses the song where the listener is and resumes it from there (the player's clock starts
    // again at that position, so the game's clock stays with what is heard).
    void PausePlayback();
    void ResumePlayback();
    void SetTime(float trackTime);
    // Places the song at `time` seconds of song time across loops: the playback time becomes `time`
    // modulo the clip's length and `LoopCounter` the number of whole passes in it, with the pitch
    // of that pass (a wrap of the music since, say during a fall's fade-out, is undone). The seek
    // itself never counts as a loop.
    void SetAudioPosition(float time);
    // LoopCounter x clip length + playback time.
    float GetAudioPosition() const;
    float GetAudioLength() const;
    // Session.CurrentPitch, the song's rate and the inverse on the mixer's "PitchValue".
    void SetPitch(float pitch);
    // Gives every equalizer the song's player; std::logic_error "mainThemeAS is not initialized!"
    // before this component is awake.
    void SetEqualizers(const std::vector<IEqualizer*>& equalizers);
    bool IsPlaying() const;

    Engine::AudioSource* SongSource() const { return mainThemeAS; }
    Engine::AudioSource* BellSource() const { return circlesOneShoot; }

    void HandleSignal(const SignalCollectable& signal) override;
    void HandleSignal(const SignalGame& signal) override;

protected:
    void Awake() override;
    void Update() override;

private:
    // Bell, mixer and pitch for a new song.
    void PrepareLoad(float bpm);
    void UseClip(const Engine::AudioClipPtr& clip);
    void CheckEndTrack();
    void PerfectLineByLowpass();
    Engine::TweenHandle FadeVolume(float volume, double seconds);
    const GameSettings& Settings() const;

    std::shared_ptr<GameSettings> settings;
    Engine::AudioSource* mainThemeAS = nullptr;
    Engine::AudioSource* circlesOneShoot = nullptr;
    std::shared_ptr<Engine::AudioMixer> mixer;
    Engine::AudioMixerGroupPtr mixerGroup;
    bool lastIsPlaying = false;
    float absoluteSPB = 0.0f;
    float lastPlaybackPosition = 0.0f;
    float trackLength = 0.0f;
    int32_t loopCounter = 0;
    Engine::TweenHandle volumeTween;
    Engine::RoutineId startTimer;
};

}  // namespace Lumenrun
