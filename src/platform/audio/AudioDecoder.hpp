#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;

namespace Engine {

// Raised for audio that cannot be opened or decoded; the text is fit for an error message:
// "Cannot decode audio from SOURCE: REASON", the reason `NotAnAudioFile` for input that is there
// but is no sound the decoder knows, `NoSuchFile` for a path that names nothing.
inline constexpr const char* NotAnAudioFile = "not an audio file";
inline constexpr const char* NoSuchFile = "no such file";

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Where encoded audio comes from: a file on disk or bytes in memory (a finished download, named in
// messages by `label`, e.g. its address, when given).
struct AudioInput {
    std::string path;
    SharedBytes bytes;
    std::string label;

    static AudioInput File(std::string filePath) { return {std::move(filePath), nullptr, {}}; }
    static AudioInput Memory(SharedBytes data, std::string name = {}) {
        return {{}, std::move(data), std::move(name)};
    }
    std::string Describe() const;
};

// Sequential decoder of one encoded stream (mp3, ogg, wav and the other formats libsndfile reads),
// producing interleaved floats. Seeks in mp3 and Ogg start some frames before the target and
// decode forward to it: libsndfile's mp3 seeks land in the bit reservoir of the previous frames
// and give garbage for a few hundred samples, and its Vorbis seeks can land a few frames off.
class AudioDecoder {
public:
    explicit AudioDecoder(AudioInput source);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Frames the container declares; for mp3 files without a length header this is an estimate.
    // A stream that declares no length (an Ogg file cut short) is counted by decoding it once.
    int64_t Frames() const { return frames_; }
    bool IsMpeg() const { return mpeg_; }
    int64_t Position() const { return position_; }

    // Reads up to frames.size() / Channels() frames; returns the number read (0 at the end).
    int64_t Read(std::span<float> interleaved);
    void Seek(int64_t frame);

    // Decodes the whole stream from its start.
    std::vector<float> DecodeAll();

private:
    size_t InputBytes() const;
    [[noreturn]] void FailToOpen() const;
    int64_t CountFrames();

    struct MemoryReader {
        SharedBytes bytes;
        int64_t offset = 0;
    };

    AudioInput source_;
    std::unique_ptr<MemoryReader> memory_;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    int64_t position_ = 0;
    bool mpeg_ = false;
    bool prerollSeek_ = false;
};

enum class AudioFileFormat { Wav, Ogg, Mp3 };

// Encodes interleaved floats into a file (tests, benchmarks and content rendering make their audio).
void WriteAudioFile(const std::string& path, AudioFileFormat format, int channels, int sampleRate,
                    std::span<const float> interleaved);

// File name extensions the decoder accepts for audio resources, in lookup order.
std::span<const char* const> SupportedAudioExtensions();

}  // namespace Engine
