#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"

namespace Engine {

enum class AudioClipLoadType {
    DecompressOnLoad,  // LoadAudioData decodes the whole stream into memory
    Streaming,         // each player decodes from the encoded source as it plays
};

enum class AudioDataLoadState { Unloaded, Loaded, Failed };

using PcmData = std::shared_ptr<const std::vector<float>>;

// A sound: its format and length, and its samples, either decoded into memory or streamed from the
// encoded source. Shared by the players that play it (std::shared_ptr).
class AudioClip {
public:
    // Opens the source and reads its header; throws AudioError when it is not decodable audio.
    static std::shared_ptr<AudioClip> Open(std::string name, AudioInput source, AudioClipLoadType type);
    // A clip over samples made in memory (interleaved, `channels` per frame).
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<float> interleaved);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Length in frames (samples per channel).
    int64_t samples() const;
    // Length in seconds.
    float length() const;
    AudioClipLoadType loadType() const { return loadType_; }
    AudioDataLoadState loadState() const;
    const std::string& loadError() const { return loadError_; }

    // Decodes the samples into memory (no-op for streamed clips, which stay ready to stream).
    // Returns false, with loadError(), when decoding fails.
    bool LoadAudioData();
    // Releases the decoded samples; players already holding them keep their own reference.
    // False for clips made in memory, which keep their samples.
    bool UnloadAudioData();

    // Copies interleaved samples from frame `offsetSamples` into `data` (wrapping at the end of the
    // clip, as a looping read would). False when the clip has no data to give.
    bool GetData(std::span<float> data, int64_t offsetSamples);
    // Passes frames [offsetSamples, offsetSamples + frames) to `sink` in order, as interleaved
    // chunks of whole frames, without wrapping: it stops at the end of the clip. Decoded samples are
    // passed in one span without copying; otherwise a decoder seeks to the offset and decodes only
    // that part (a DecompressOnLoad clip is not loaded for it). Returns the frames passed.
    int64_t ReadFrames(int64_t offsetSamples, int64_t frames,
                       const std::function<void(std::span<const float>)>& sink);

    // For players: the decoded samples (loaded on demand for DecompressOnLoad clips), or null.
    PcmData AcquirePcm();
    // For players: a new decoder positioned at the start, or null when the source is unreadable.
    std::unique_ptr<AudioDecoder> OpenDecoder() const;
    const AudioInput& source() const { return source_; }

private:
    AudioClip() = default;

    std::string name_;
    AudioInput source_;
    AudioClipLoadType loadType_ = AudioClipLoadType::DecompressOnLoad;
    int channels_ = 0;
    int frequency_ = 0;
    bool memoryOnly_ = false;  // made with Create: its samples cannot be reloaded once released

    mutable std::mutex mutex_;
    int64_t frames_ = 0;
    PcmData pcm_;
    AudioDataLoadState state_ = AudioDataLoadState::Unloaded;
    std::string loadError_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace Engine
