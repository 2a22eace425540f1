/*
 * Plays one clip into a mixer group or straight into the output, and reports which part of it is
 * being heard. Play fetches decoded samples or a decoder; RenderLocked then resamples one slice at
 * a time through Fetch and notes in a ring of slices where each began. The position is found by
 * looking up the frame now heard in that ring. cursor_ is the read position and wraps in a loop,
 * while unwrapped_ keeps growing so that positions stay in order. Methods ending in Locked, and
 * both fetch methods, rely on the system lock being held.
 */
#include "platform/audio/AudioPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/audio/AudioSystem.hpp"

namespace Engine {

AudioPlayer::AudioPlayer(AudioSystem& system) : system_(system) {
    system_.AddPlayer(this);
}

AudioPlayer::~AudioPlayer() {
    system_.RemovePlayer(this);
}

void AudioPlayer::SetClip(AudioClipPtr clip) {
    auto lock = system_.Lock();
    // Also rewinds to 0 and drops the old samples or decoder, so the new clip is silent until
    // Play.
    StopLocked();
    clip_ = std::move(clip);
}

void AudioPlayer::SetLoop(bool loop) {
    auto lock = system_.Lock();
    loop_ = loop;
}

void AudioPlayer::SetPitch(float pitch) {
    // std::clamp would let NaN through, and it would then spread into the cursor. A pitch of 0 is
    // allowed and holds the position while silence is played.
    if (!std::isfinite(pitch)) return;
    auto lock = system_.Lock();
    pitch_ = std::clamp(pitch, 0.0f, 8.0f);
}

void AudioPlayer::SetVolume(float volume) {
    if (!std::isfinite(volume)) return;
    auto lock = system_.Lock();
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

// Takes effect with the next slice; slices already rendered keep the delay of the group they went
// to. Null sends the player straight to the output.
void AudioPlayer::SetOutputAudioMixerGroup(AudioMixerGroupPtr group) {
    auto lock = system_.Lock();
    group_ = std::move(group);
}

// Restarts from 0 when already playing, otherwise starts at cursor_, which is 0 after Stop or the
// place left by Pause or SetTime. When the samples or decoder cannot be had, it returns before
// touching the current playback.
void AudioPlayer::Play() {
    AudioClipPtr clip;
    {
        auto lock = system_.Lock();
        clip = clip_;
    }
    if (!clip) return;
    // Decoding and opening files happen before taking the lock, so the callback is not held up.
    PcmData pcm;
    std::unique_ptr<AudioDecoder> stream;
    if (clip->loadType() == AudioClipLoadType::Streaming) {
        stream = clip->OpenDecoder();
        if (!stream) return;
    } else {
        pcm = clip->AcquirePcm();
        if (!pcm) return;
    }
    auto lock = system_.Lock();
    if (clip != clip_) return;  // changed meanwhile
    const bool restart = playing_;
    channels_ = clip->channels();
    frequency_ = clip->frequency();
    // Decoded samples give their own count, e.g. 88200 floats in stereo are 44100 frames; a stream
    // relies on the length the clip states.
    frames_ = pcm ? static_cast<int64_t>(pcm->size()) / channels_ : clip->samples();
    pcm_ = std::move(pcm);
    stream_ = std::move(stream);
    // The cache holds frames of the previous stream, which FetchStream would otherwise serve as
    // the new one's.
    cacheFrames_ = 0;
    if (frames_ <= 0) {
        StopLocked();
        return;
    }
    StartLocked(restart ? 0.0 : std::min(cursor_, static_cast<double>(frames_ - 1)));
}

void AudioPlayer::Pause() {
    auto lock = system_.Lock();
    if (!playing_) return;
    // Resume from what the listener heard, not from what was mixed ahead of it.
    cursor_ = PositionSecondsLocked() * frequency_;
    // Cleared only after cursor_ is set: once it is false, PositionSecondsLocked answers from
    // cursor_ itself.
    playing_ = false;
}

void AudioPlayer::UnPause() {
    auto lock = system_.Lock();
    // Stop drops both the samples and the decoder, so after it only Play can start the sound
    // again.
    if (playing_ || (!pcm_ && !stream_)) return;
    StartLocked(cursor_);
}

void AudioPlayer::Stop() {
    auto lock = system_.Lock();
    StopLocked();
}

// Turns false once the last slice of a one-shot is mixed, which can be before it is heard; the
// time then reads 0.
bool AudioPlayer::isPlaying() const {
    auto lock = system_.Lock();
    return playing_;
}

float AudioPlayer::time() const {
    return static_cast<float>(timePrecise());
}

double AudioPlayer::timePrecise() const {
    auto lock = system_.Lock();
    return PositionSecondsLocked();
}

int64_t AudioPlayer::timeSamples() const {
    auto lock = system_.Lock();
    return static_cast<int64_t>(PositionSecondsLocked() * frequency_);
}

void AudioPlayer::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    auto lock = system_.Lock();
    if (!clip_) return;
    // Nothing has been played yet: the clip supplies rate and length, so a start can be chosen
    // ahead of Play. At 44100 Hz, 2 seconds sets the cursor to 88200.
    if (frequency_ == 0 || frames_ <= 0) {
        frequency_ = clip_->frequency();
        frames_ = clip_->samples();
    }
    const double last = static_cast<double>(std::max<int64_t>(frames_ - 1, 0));
    cursor_ = std::clamp(static_cast<double>(seconds) * frequency_, 0.0, last);
    if (playing_) StartLocked(cursor_);
}

void AudioPlayer::GetSpectrumData(std::span<float> samples, int channel, FFTWindow window) {
    (void)window;  // rectangular is the only window
    if (channel != 0) throw std::invalid_argument("Spectrum is available for channel 0 only");
    if (!SpectrumAnalyzer::IsValidSize(samples.size())) {
        throw std::invalid_argument("Spectrum size must be a power of two from 64 to 8192, got " +
                                    std::to_string(samples.size()));
    }
    // Twice as many input samples as bins: 512 bins use the latest 1024. Only the copy is made
    // under the lock; sizing the buffer and the transform stay outside it.
    spectrumInput_.resize(samples.size() * 2);
    {
        auto lock = system_.Lock();
        history_.Latest(spectrumInput_);
    }
    spectrum_.Compute(spectrumInput_, samples);
}

// Forgets the slices of the earlier run, so the position reads `positionFrames` until a new slice
// is heard. sliceHead_ can stay where it is, since sliceCount_ alone says how many entries count.
void AudioPlayer::StartLocked(double positionFrames) {
    cursor_ = positionFrames;
    unwrapped_ = positionFrames;
    startPosition_ = positionFrames;
    sliceCount_ = 0;
    clock_.Reset(frequency_ > 0 ? positionFrames / frequency_ : 0.0);
    playing_ = true;
}

void AudioPlayer::StopLocked() {
    playing_ = false;
    cursor_ = 0.0;
    pcm_ = nullptr;
    stream_ = nullptr;
    cacheFrames_ = 0;
    sliceCount_ = 0;
}

// Searches from the newest slice back to the first one already heard. With slices at output frames
// 1000 and 1512, clip positions 500 and 1012, step 1 and no delay, heard frame 1200 skips the
// second and gives 500 + 200 = 700.
double AudioPlayer::RawPositionLocked() const {
    if (sliceCount_ == 0) return startPosition_;
    // Each slice is heard its own group delay after it was rendered: a pitch change alters the
    // delay for what is rendered from then on, not for what is already in the group, so the
    // position neither jumps back nor skips when the delay changes.
    const double heard = system_.HeardFrame();
    double limit = unwrapped_;
    for (size_t i = 0; i < sliceCount_; ++i) {
        // sliceHead_ is the next slot to write, so the newest slice lies just before it. Adding
        // the size first keeps the unsigned subtraction from going below zero.
        const Slice& s = slices_[(sliceHead_ + slices_.size() - 1 - i) % slices_.size()];
        const double heardFrom = static_cast<double>(s.outputFrame) + s.latency;
        if (heardFrom <= heard) {
            const double position = s.position + (heard - heardFrom) * s.step;
            // Never runs past the start of the next newer slice, or past what has been mixed when
            // this is the newest.
            return std::clamp(position, startPosition_, std::max(limit, startPosition_));
        }
        limit = s.position;
    }
    // Heard is older than every slice kept: the listener is still at the start.
    return startPosition_;
}

double AudioPlayer::PositionSecondsLocked() const {
    if (frequency_ <= 0) return 0.0;
    if (!playing_) return cursor_ / frequency_;
    double seconds = RawPositionLocked() / frequency_;
    if (system_.Smoothed()) seconds = clock_.Update(seconds, system_.NowSeconds(), pitch_);
    double frames = seconds * frequency_;
    if (frames_ > 0) {
        // Folded only after smoothing, so the clock sees time that grows steadily without a jump
        // at each loop. In a 10 second clip, 23 seconds becomes 3.
        frames = loop_ ? std::fmod(frames, static_cast<double>(frames_))
                       : std::min(frames, static_cast<double>(frames_));
    }
    return frames / frequency_;
}

void AudioPlayer::RenderLocked(int frames, int64_t outputFrame, float* direct) {
    if (!playing_ || frames_ <= 0 || (!pcm_ && !stream_)) {
        // Silence is pushed too, so the spectrum falls away instead of freezing on the last sound.
        history_.PushSilence(frames);
        return;
    }
    // Clip frames per output frame: a 44100 Hz clip on a 48000 Hz output at pitch 1 advances
    // 0.91875.
    const double step = static_cast<double>(pitch_) * frequency_ / system_.SampleRate();
    slices_[sliceHead_] =
        Slice{outputFrame, unwrapped_, step, static_cast<double>(group_ ? group_->LatencyFrames() : 0)};
    sliceHead_ = (sliceHead_ + 1) % slices_.size();
    sliceCount_ = std::min(sliceCount_ + 1, slices_.size());
    if (step <= 0.0) {
        history_.PushSilence(frames);
        return;
    }

    mono_.resize(static_cast<size_t>(frames));
    const auto first = static_cast<int64_t>(std::floor(cursor_));
    const auto last = static_cast<int64_t>(std::floor(cursor_ + (frames - 1) * step));
    // One extra because `last` is included, one for the right-hand neighbour in the interpolation.
    // Cursor 10.5, step 0.5 and 4 frames end at 12.0, so frames 10 to 13 are fetched.
    const int count = static_cast<int>(last - first) + 2;
    Fetch(first, count);

    float* out = group_ ? group_->Input() : direct;
    const float gain = volume_;
    for (int i = 0; i < frames; ++i) {
        const double p = cursor_ + i * step - static_cast<double>(first);
        const auto index = static_cast<size_t>(p);
        const auto frac = static_cast<float>(p - static_cast<double>(index));
        const float* a = &fetched_[index * 2];
        const float l = (a[0] + (a[2] - a[0]) * frac) * gain;
        const float r = (a[1] + (a[3] - a[1]) * frac) * gain;
        out[static_cast<ptrdiff_t>(i) * 2] += l;
        out[static_cast<ptrdiff_t>(i) * 2 + 1] += r;
        // The spectrum sees the left channel after the volume but before the effects of the group.
        mono_[static_cast<size_t>(i)] = l;
    }
    history_.Push(mono_.data(), frames, 1);

    cursor_ += frames * step;
    unwrapped_ += frames * step;
    const auto length = static_cast<double>(frames_);
    if (cursor_ >= length) {
        if (loop_) {
            // Keeps the overshoot and its fraction, so loops stay in time: 1003.5 in a clip of
            // 1000 frames continues at 3.5.
            cursor_ = std::fmod(cursor_, length);
        } else {
            StopLocked();
        }
    }
}

// Fills fetched_ with `count` stereo frames, zeroed first so that leaving early gives silence. A
// looping clip of 1000 frames read from 998 for 5 yields 998, 999, 0, 1, 2.
void AudioPlayer::Fetch(int64_t start, int count) {
    fetched_.assign(static_cast<size_t>(count) * 2, 0.0f);
    int done = 0;
    while (done < count) {
        int64_t frame = start + done;
        if (frame >= frames_) {
            if (!loop_) break;  // past the end of a one-shot: silence
            frame %= frames_;
        }
        const int n = static_cast<int>(std::min<int64_t>(count - done, frames_ - frame));
        const float* src = nullptr;
        if (pcm_) {
            const auto have = static_cast<int64_t>(pcm_->size()) / channels_;
            if (frame >= have) break;
            src = pcm_->data() + frame * channels_;
        } else {
            raw_.resize(static_cast<size_t>(n) * static_cast<size_t>(channels_));
            FetchStream(frame, n, raw_.data());
            src = raw_.data();
        }
        float* dst = &fetched_[static_cast<size_t>(done) * 2];
        if (channels_ == 1) {
            // Mono goes to both sides; of clips with more than two channels only the first two are
            // heard.
            for (ptrdiff_t i = 0; i < n; ++i) dst[i * 2] = dst[i * 2 + 1] = src[i];
        } else {
            for (ptrdiff_t i = 0; i < n; ++i) {
                dst[i * 2] = src[i * channels_];
                dst[i * 2 + 1] = src[i * channels_ + 1];
            }
        }
        done += n;
    }
}

// Neighbouring slices overlap, as each fetch reads past its last position. After frames 10 to 13
// the next slice may start at 12: 12 and 13 come from the cache and the decoder, standing at 14,
// reads on. Without the cache each overlap would need a seek, which in mp3 and Ogg decodes up to
// 18432 extra frames.
void AudioPlayer::FetchStream(int64_t start, int count, float* out) {
    const auto ch = static_cast<size_t>(channels_);
    int done = 0;
    const int64_t cacheEnd = cacheStart_ + cacheFrames_;
    if (cacheFrames_ > 0 && start >= cacheStart_ && start < cacheEnd) {
        done = static_cast<int>(std::min<int64_t>(count, cacheEnd - start));
        std::copy_n(cache_.begin() + static_cast<ptrdiff_t>((start - cacheStart_) * channels_),
                    static_cast<size_t>(done) * ch, out);
    }
    if (done < count) {
        const int64_t from = start + done;
        if (stream_->Position() != from) stream_->Seek(from);
        while (done < count) {
            const int64_t got = stream_->Read(
                std::span(out + static_cast<size_t>(done) * ch, static_cast<size_t>(count - done) * ch));
            // The stream ended before its stated length: the rest is silence, and is cached as
            // such.
            if (got == 0) {
                std::fill(out + static_cast<size_t>(done) * ch, out + static_cast<size_t>(count) * ch, 0.0f);
                break;
            }
            done += static_cast<int>(got);
        }
    }
    // Replaces the cache with exactly this request, so `out` must not point into cache_; Fetch
    // passes raw_.
    cache_.assign(out, out + static_cast<size_t>(count) * ch);
    cacheStart_ = start;
    cacheFrames_ = count;
}

}  // namespace Engine
