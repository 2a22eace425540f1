#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Engine {

class AudioPlayer;
class AudioMixerGroup;

// What a device tells the mixer about time. Called with the system's lock held.
class AudioClockSource {
public:
    virtual ~AudioClockSource() = default;
    // The output frame (of AudioSystem::FramesRendered's count) reaching the listener now.
    virtual double HeardFrame() const = 0;
    // Seconds on the device's steady time base.
    virtual double NowSeconds() const = 0;
    // Whether positions read between callbacks need smoothing (a real device with jittery
    // callbacks); a device stepped by the frame loop reports exact positions.
    virtual bool Smoothed() const = 0;
};

// The mixing graph: every player renders into its mixer group or straight into the output; each
// group runs its effects and adds into the output. A device (SDL callback thread, or the virtual
// device on the main thread) pulls the output with Render. Players, groups and devices are plain
// objects constructed over one AudioSystem; they register themselves and lock it for every change,
// so the callback thread never sees a half-made change.
class AudioSystem {
public:
    static constexpr int kChannels = 2;
    // Render works in slices of at most this many frames (the granularity of position reports).
    static constexpr int kSliceFrames = 512;

    explicit AudioSystem(int sampleRate = 44100);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    int SampleRate() const { return sampleRate_; }

    // Fills `frames` interleaved stereo frames. Thread-safe against every other call.
    void Render(float* out, int frames);
    // Same, for a caller that already holds Lock().
    void RenderLocked(float* out, int frames);

    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }
    // Frames rendered so far; under Lock().
    int64_t FramesRendered() const { return framesRendered_; }

    // The device's clock; null (the default) means "heard = rendered", exact and unsmoothed.
    void SetClockSource(const AudioClockSource* source);
    // Extra delay between the output and the listener that the device cannot know (wireless
    // headphones, a player's calibration), in seconds; positions are reported that much later.
    void SetListenerOffset(double seconds);
    double ListenerOffset() const;
    // Under Lock().
    double HeardFrame() const;
    double NowSeconds() const;
    bool Smoothed() const;

private:
    friend class AudioPlayer;
    friend class AudioMixerGroup;
    void AddPlayer(AudioPlayer* player);
    void RemovePlayer(AudioPlayer* player);
    void AddGroup(AudioMixerGroup* group);
    void RemoveGroup(AudioMixerGroup* group);

    const int sampleRate_;
    mutable std::mutex mutex_;
    std::vector<AudioPlayer*> players_;
    std::vector<AudioMixerGroup*> groups_;
    const AudioClockSource* clock_ = nullptr;
    int64_t framesRendered_ = 0;
    double listenerOffsetFrames_ = 0.0;
    std::vector<float> mix_;
};

}  // namespace Engine
