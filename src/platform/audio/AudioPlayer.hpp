#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/PlaybackClock.hpp"
#include "platform/audio/Spectrum.hpp"

namespace Engine {

class AudioSystem;

// Plays one clip: looping (the song) or once (a bell), at a playback rate (`pitch`, which changes
// speed and key together), a volume, from a settable time, into a mixer group or straight into
// the output. Every method is for the main thread; the mixer's callback reads the state under the
// system's lock.
//
// `time()` is the position of the sample being heard (device and group delays subtracted), smooth
// and monotonic while playing, so the game can use it as its clock. After SetTime(t), time() is t
// until playback moves on from there.
class AudioPlayer {
public:
    explicit AudioPlayer(AudioSystem& system);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const AudioClipPtr& clip() const { return clip_; }
    // Stops playback and selects the clip (null: none).
    void SetClip(AudioClipPtr clip);

    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float pitch() const { return pitch_; }
    // Playback rate: 1 is normal, 1.3 plays 30 % faster and higher. Clamped to 0 .. 8.
    void SetPitch(float pitch);
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0 .. 1

    const AudioMixerGroupPtr& outputAudioMixerGroup() const { return group_; }
    // Null sends the output straight to the device.
    void SetOutputAudioMixerGroup(AudioMixerGroupPtr group);

    // Starts from the current time; restarts from the beginning when already playing.
    void Play();
    void Pause();
    void UnPause();
    // Stops and rewinds to 0.
    void Stop();
    bool isPlaying() const;

    // Seconds into the clip.
    float time() const;
    double timePrecise() const;
    void SetTime(float seconds);
    int64_t timeSamples() const;

    // Spectrum of channel 0 of this player's output (see SpectrumAnalyzer). `samples.size()` must
    // be a power of two from 64 to 8192; other channels than 0 or a bad size throw
    // std::invalid_argument.
    void GetSpectrumData(std::span<float> samples, int channel, FFTWindow window);

private:
    friend class AudioSystem;

    struct Slice {
        int64_t outputFrame;
        double position;  // unwrapped source frame at outputFrame
        double step;      // source frames per output frame
        double latency;   // the group's delay when the slice was rendered (output frames)
    };

    // Callback side (under the system lock).
    void RenderLocked(int frames, int64_t outputFrame, float* direct);
    void Fetch(int64_t start, int count);
    void FetchStream(int64_t start, int count, float* out);

    // Main-thread side (call with the lock held).
    void StartLocked(double positionFrames);
    void StopLocked();
    double RawPositionLocked() const;
    double PositionSecondsLocked() const;
    int64_t ClipFrames() const;

    AudioSystem& system_;
    AudioClipPtr clip_;
    AudioMixerGroupPtr group_;
    bool loop_ = false;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    bool playing_ = false;

    // Source state; channels_/frequency_ cached from the clip.
    int channels_ = 0;
    int frequency_ = 0;
    int64_t frames_ = 0;
    PcmData pcm_;
    std::unique_ptr<AudioDecoder> stream_;
    std::vector<float> cache_;
    int64_t cacheStart_ = 0;
    int64_t cacheFrames_ = 0;
    std::vector<float> fetched_;  // stereo source frames of the slice being rendered
    std::vector<float> raw_;      // the same in the clip's own channel layout (streams)
    std::vector<float> mono_;     // channel 0 of the slice's output, for the spectrum

    double cursor_ = 0.0;     // source frame, within the clip
    double unwrapped_ = 0.0;  // source frames since the start, counting loops
    double startPosition_ = 0.0;

    std::array<Slice, 128> slices_{};
    size_t sliceCount_ = 0;
    size_t sliceHead_ = 0;
    mutable PlaybackClock clock_;

    SampleHistory history_;
    SpectrumAnalyzer spectrum_;
    std::vector<float> spectrumInput_;
};

}  // namespace Engine
