#include "platform/audio/AudioDecoder.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

// Frames decoded and dropped before a seek target in a compressed stream: 16 mp3 frames cover the
// bit reservoir; for Vorbis the same margin covers libsndfile's granule search landing early.
constexpr int64_t kSeekPreroll = int64_t{16} * 1152;
constexpr int kMaxChannels = 16;
constexpr int kMaxSampleRate = 768000;
// Longer than any sound (about 290 days at 44.1 kHz): a header claiming more is damaged.
constexpr int64_t kMaxFrames = int64_t{1} << 40;
// Audio files read by path (the song cache, own tracks): as FileSystem::Limits::Audio.
constexpr uint64_t kMaxFileBytes = uint64_t{512} << 20;
// Decoded floats per encoded byte that no real file exceeds (8 kbit/s Vorbis at 44.1 kHz stereo
// gives about 88).
constexpr size_t kMaxFloatsPerInputByte = 128;

}  // namespace

std::string AudioInput::Describe() const {
    if (!bytes) return path;
    return label.empty() ? "memory (" + std::to_string(bytes->size()) + " bytes)" : label;
}

AudioDecoder::AudioDecoder(AudioInput source) : source_(std::move(source)) {
    SF_INFO info{};
    if (source_.bytes) {
        memory_ = std::make_unique<MemoryReader>(MemoryReader{source_.bytes, 0});
        static SF_VIRTUAL_IO io{
            [](void* user) -> sf_count_t {
                return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes->size());
            },
            [](sf_count_t offset, int whence, void* user) -> sf_count_t {
                auto* m = static_cast<MemoryReader*>(user);
                const auto size = static_cast<int64_t>(m->bytes->size());
                int64_t base = whence == SEEK_CUR ? m->offset : whence == SEEK_END ? size : 0;
                m->offset = std::clamp<int64_t>(base + offset, 0, size);
                return m->offset;
            },
            [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
                auto* m = static_cast<MemoryReader*>(user);
                const auto size = static_cast<int64_t>(m->bytes->size());
                const int64_t n = std::clamp<int64_t>(size - m->offset, 0, std::max<sf_count_t>(count, 0));
                if (n > 0) std::memcpy(ptr, m->bytes->data() + m->offset, static_cast<size_t>(n));
                m->offset += n;
                return n;
            },
            [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
            [](void* user) -> sf_count_t { return static_cast<MemoryReader*>(user)->offset; },
        };
        file_ = sf_open_virtual(&io, SFM_READ, &info, memory_.get());
    } else {
        // Only a regular file: a FIFO or a device would block the open or never end.
        struct stat st {};
        if (::stat(source_.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw AudioError("Cannot decode audio from " + source_.Describe() + ": not a regular file");
        if (::stat(source_.path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxFileBytes)
            throw AudioError("Cannot decode audio from " + source_.Describe() + ": file too large");
        file_ = sf_open(source_.path.c_str(), SFM_READ, &info);
    }
    if (file_ == nullptr) FailToOpen();
    // libsndfile gives the largest count for a stream whose end it cannot find (no last page).
    const bool unknownLength = info.frames == SF_COUNT_MAX;
    if (info.channels <= 0 || info.channels > kMaxChannels || info.samplerate <= 0 ||
        info.samplerate > kMaxSampleRate || info.frames < 0 || (info.frames > kMaxFrames && !unknownLength)) {
        sf_close(file_);
        file_ = nullptr;
        throw AudioError("Cannot decode audio from " + source_.Describe() + ": unsupported stream layout");
    }
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    mpeg_ = container == SF_FORMAT_MPEG;
    prerollSeek_ = mpeg_ || container == SF_FORMAT_OGG;
    if (unknownLength) {
        // A throwing constructor runs no destructor: the stream is closed here (found by fuzzing,
        // an mp3 that could not seek back leaked its decoder every time).
        try {
            frames_ = CountFrames();
        } catch (...) {
            sf_close(file_);
            file_ = nullptr;
            throw;
        }
    }
}

void AudioDecoder::FailToOpen() const {
    std::string why = NotAnAudioFile;
    if (!source_.bytes) {
        // libsndfile's own texts blame a missing file for content it does not recognise.
        std::error_code error;
        const auto status = std::filesystem::status(source_.path, error);
        if (!std::filesystem::exists(status))
            why = NoSuchFile;
        else if (!std::filesystem::is_regular_file(status))
            why = "not a regular file";
        else if (::access(source_.path.c_str(), R_OK) != 0)
            why = "not readable";
    }
    throw AudioError("Cannot decode audio from " + source_.Describe() + ": " + why);
}

int64_t AudioDecoder::CountFrames() {
    std::vector<float> scratch(size_t{16384} * static_cast<size_t>(channels_));
    int64_t counted = 0;
    while (const int64_t got = Read(scratch)) counted += got;
    if (sf_seek(file_, 0, SEEK_SET) < 0) throw AudioError("Cannot seek in " + source_.Describe());
    position_ = 0;
    return counted;
}

AudioDecoder::~AudioDecoder() {
    if (file_ != nullptr) sf_close(file_);
}

int64_t AudioDecoder::Read(std::span<float> interleaved) {
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels_));
    if (frames == 0) return 0;
    const sf_count_t got = sf_readf_float(file_, interleaved.data(), frames);
    if (got < 0) return 0;
    position_ += got;
    return got;
}

void AudioDecoder::Seek(int64_t frame) {
    frame = std::max<int64_t>(frame, 0);
    const int64_t start = prerollSeek_ ? std::max<int64_t>(frame - kSeekPreroll, 0) : frame;
    if (sf_seek(file_, start, SEEK_SET) < 0) {
        // Past the end (or a stream that cannot seek): restart and read forward.
        if (sf_seek(file_, 0, SEEK_SET) < 0) throw AudioError("Cannot seek in " + source_.Describe());
        position_ = 0;
    } else {
        position_ = start;
    }
    std::array<float, 4096> scratch{};
    const auto chunk = static_cast<int64_t>(scratch.size()) / channels_;
    while (position_ < frame) {
        const auto want = std::min<int64_t>(chunk, frame - position_);
        if (Read(std::span(scratch.data(), static_cast<size_t>(want * channels_))) == 0) break;
    }
}

std::vector<float> AudioDecoder::DecodeAll() {
    Seek(0);
    // One buffer of the declared length (capped at what the input could plausibly decode to, so a
    // damaged header cannot ask for terabytes) plus a little slack for a header that is a few
    // frames short, reserved and filled chunk by chunk: for an honest header the peak is the
    // decoded size, and a header that claims more than the stream holds costs untouched address
    // space only. Only a stream longer than that grows the buffer, by half each time (a copy).
    const size_t ch = static_cast<size_t>(channels_);
    constexpr size_t kChunkFrames = 16384;
    constexpr size_t kSlackFrames = 4096;
    const size_t declared = static_cast<size_t>(std::max<int64_t>(frames_, 0));
    const size_t plausible = InputBytes() * kMaxFloatsPerInputByte / ch;
    std::vector<float> data;
    data.reserve((std::min(declared, plausible) + kSlackFrames) * ch);
    size_t usedFrames = 0;
    while (true) {
        if (data.capacity() / ch == usedFrames)
            data.reserve((usedFrames + std::max(usedFrames / 2, kChunkFrames)) * ch);
        const size_t room = std::min(data.capacity() / ch - usedFrames, kChunkFrames);
        data.resize((usedFrames + room) * ch);
        const int64_t got = Read(std::span(data.data() + usedFrames * ch, room * ch));
        usedFrames += static_cast<size_t>(got);
        data.resize(usedFrames * ch);  // shrinking keeps the buffer: no copy
        if (got == 0) break;
    }
    return data;
}

size_t AudioDecoder::InputBytes() const {
    if (source_.bytes) return source_.bytes->size();
    std::error_code error;
    const auto size = std::filesystem::file_size(source_.path, error);
    return error ? 0 : static_cast<size_t>(size);
}

void WriteAudioFile(const std::string& path, AudioFileFormat format, int channels, int sampleRate,
                    std::span<const float> interleaved) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    switch (format) {
        case AudioFileFormat::Wav:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            break;
        case AudioFileFormat::Ogg:
            info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            break;
        case AudioFileFormat::Mp3:
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            break;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw AudioError("Cannot write audio to " + path + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels));
    // In blocks: libsndfile's Vorbis encoder overruns its stack when given minutes in one call.
    constexpr sf_count_t kBlockFrames = 4096;
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t block = std::min(kBlockFrames, frames - written);
        const sf_count_t done = sf_writef_float(file, interleaved.data() + written * channels, block);
        if (done != block) break;
        written += done;
    }
    const int closed = sf_close(file);
    if (written != frames || closed != 0) throw AudioError("Cannot write audio to " + path);
}

std::span<const char* const> SupportedAudioExtensions() {
    static constexpr std::array<const char*, 5> kExtensions{".mp3", ".ogg", ".wav", ".flac", ".aiff"};
    return kExtensions;
}

}  // namespace Engine
