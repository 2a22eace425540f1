/*
 * Holds a sound either as decoded samples or as a source to decode on demand. Open reads only the
 * layout from the source, while Create takes ready samples that have no source behind them.
 * LoadAudioData decodes the whole source into a shared buffer, and AcquirePcm hands that buffer
 * out. GetData and ReadFrames copy from the buffer or run a decoder of their own; GetData loops
 * past the end, ReadFrames stops there. The mutex guards the buffer, load state and frame count,
 * which loading can change.
 */
#include "platform/audio/AudioClip.hpp"

#include <algorithm>

namespace Engine {

std::shared_ptr<AudioClip> AudioClip::Open(std::string name, AudioInput source, AudioClipLoadType type) {
    // Must come before the source is moved into the clip below.
    AudioDecoder decoder(source);  // validates the header now, so a bad file fails here
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->source_ = std::move(source);
    clip->loadType_ = type;
    clip->channels_ = decoder.Channels();
    clip->frequency_ = decoder.SampleRate();
    clip->frames_ = decoder.Frames();
    // A streaming clip has no load step, so it counts as loaded from the start.
    if (type == AudioClipLoadType::Streaming) clip->state_ = AudioDataLoadState::Loaded;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> interleaved) {
    if (channels <= 0 || frequency <= 0) throw AudioError("Invalid clip layout for " + name);
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->memoryOnly_ = true;
    clip->frames_ = static_cast<int64_t>(interleaved.size()) / channels;
    // Drops an incomplete last frame: 7 values in 2 channels make 3 frames, and 6 values are kept.
    interleaved.resize(static_cast<size_t>(clip->frames_ * channels));
    clip->pcm_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
    clip->state_ = AudioDataLoadState::Loaded;
    return clip;
}

int64_t AudioClip::samples() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

float AudioClip::length() const {
    // Divides in double, so a long clip's frame count is not rounded before the division.
    return static_cast<float>(static_cast<double>(samples()) / frequency_);
}

AudioDataLoadState AudioClip::loadState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// Returns at once when the samples are already there. The lock is held through the whole decode,
// so a second caller waits and then finds the result, and samples() and loadState() wait too.
// After a failure the buffer is still empty, so the next call tries again.
bool AudioClip::LoadAudioData() {
    std::lock_guard lock(mutex_);
    if (loadType_ == AudioClipLoadType::Streaming) return true;
    if (pcm_) return true;
    if (memoryOnly_) return false;
    try {
        AudioDecoder decoder(source_);
        auto data = std::make_shared<std::vector<float>>(decoder.DecodeAll());
        // The decoded count is exact; a header's estimate (mp3 without a length tag) is not.
        frames_ = static_cast<int64_t>(data->size()) / channels_;
        pcm_ = std::move(data);
        state_ = AudioDataLoadState::Loaded;
        loadError_.clear();
        return true;
    } catch (const AudioError& e) {
        state_ = AudioDataLoadState::Failed;
        loadError_ = e.what();
        return false;
    }
}

bool AudioClip::UnloadAudioData() {
    std::lock_guard lock(mutex_);
    if (loadType_ == AudioClipLoadType::Streaming) return true;
    if (memoryOnly_) return false;  // samples made in memory have no source to reload them from
    // Drops only the clip's own reference; a caller still holding the buffer from AcquirePcm keeps
    // it alive.
    pcm_ = nullptr;
    state_ = AudioDataLoadState::Unloaded;
    return true;
}

PcmData AudioClip::AcquirePcm() {
    if (loadType_ == AudioClipLoadType::Streaming) return nullptr;
    // Called before the lock is taken, because LoadAudioData locks the same mutex. A failed decode
    // leaves the buffer empty, and the result is then null.
    if (!memoryOnly_) LoadAudioData();
    std::lock_guard lock(mutex_);
    return pcm_;
}

std::unique_ptr<AudioDecoder> AudioClip::OpenDecoder() const {
    if (memoryOnly_) return nullptr;
    try {
        return std::make_unique<AudioDecoder>(source_);
    } catch (const AudioError&) {
        return nullptr;
    }
}

bool AudioClip::GetData(std::span<float> data, int64_t offsetSamples) {
    const auto channels = static_cast<size_t>(channels_);
    const int64_t frames = samples();
    if (frames <= 0 || data.empty()) return false;
    const auto wanted = static_cast<int64_t>(data.size() / channels);
    int64_t position = offsetSamples % frames;
    // The remainder of a negative offset is negative: -1 in a 100-frame clip becomes 99, the last
    // frame.
    if (position < 0) position += frames;
    // Whatever the loops below do not reach, such as a partial frame at the end of the span, stays
    // silent.
    std::fill(data.begin(), data.end(), 0.0f);

    if (loadType_ == AudioClipLoadType::DecompressOnLoad) {
        PcmData pcm = AcquirePcm();
        if (!pcm) return false;
        const int64_t have = static_cast<int64_t>(pcm->size() / channels);
        for (int64_t done = 0; done < wanted && have > 0;) {
            // Wrapped again because loading may have replaced an estimated frame count. With 100
            // frames, reading 30 from 90 copies 10, then wraps to 0 and copies 20.
            position %= have;
            const int64_t n = std::min(wanted - done, have - position);
            std::copy_n(pcm->begin() + position * channels_, n * channels_, data.begin() + done * channels_);
            done += n;
            position += n;
        }
        return true;
    }

    auto decoder = OpenDecoder();
    if (!decoder) return false;
    decoder->Seek(position);
    for (int64_t done = 0; done < wanted;) {
        const int64_t got = decoder->Read(data.subspan(static_cast<size_t>(done) * channels));
        done += got;
        if (done < wanted && got == 0) {
            // A read of nothing at a later position means the end, so decoding restarts from 0.
            // Nothing at 0 itself would repeat forever.
            if (decoder->Position() == 0) break;  // nothing decodable at all
            decoder->Seek(0);
        }
    }
    return true;
}

// Passes up to the given number of frames to the sink and returns how many it passed. It does not
// load the clip: it uses the buffer if there is one, else a decoder. A negative offset counts as
// 0.
int64_t AudioClip::ReadFrames(int64_t offsetSamples, int64_t frames,
                              const std::function<void(std::span<const float>)>& sink) {
    const auto channels = static_cast<size_t>(channels_);
    const int64_t start = std::max<int64_t>(offsetSamples, 0);
    if (frames <= 0) return 0;

    PcmData pcm;
    {
        // Only the pointer is taken under the lock, so the sink runs unlocked and an unload
        // meanwhile cannot free the samples.
        std::lock_guard lock(mutex_);
        pcm = pcm_;
    }
    if (pcm) {
        const auto have = static_cast<int64_t>(pcm->size() / channels);
        // With 100 frames, asking for 30 from 90 gives 10, and a start past the end gives 0. The
        // early return above keeps the upper bound positive.
        const int64_t n = std::clamp<int64_t>(have - start, 0, frames);
        if (n > 0)
            sink(std::span<const float>(pcm->data() + static_cast<size_t>(start) * channels,
                                        static_cast<size_t>(n) * channels));
        return n;
    }

    auto decoder = OpenDecoder();
    if (!decoder) return 0;
    decoder->Seek(start);
    if (decoder->Position() != start) return 0;  // the stream ends before the offset
    constexpr int64_t kChunkFrames = 16384;
    std::vector<float> chunk(static_cast<size_t>(std::min(kChunkFrames, frames)) * channels);
    int64_t done = 0;
    while (done < frames) {
        // Full reads of 40000 frames arrive as 16384, 16384 and 7232. The buffer is reused, so the
        // sink must copy what it wants to keep.
        const int64_t want = std::min(kChunkFrames, frames - done);
        const int64_t got = decoder->Read(std::span(chunk.data(), static_cast<size_t>(want) * channels));
        if (got == 0) break;
        sink(std::span<const float>(chunk.data(), static_cast<size_t>(got) * channels));
        done += got;
    }
    return done;
}

}  // namespace Engine
