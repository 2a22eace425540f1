#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "content/demo/SongScore.hpp"

namespace Lumenrun::Demo {

// A score beyond what the synthesizer renders: longer than `kMaxRenderSeconds` (with the tail),
// more than `kMaxRenderNotes` notes, or more than `kMaxRenderVoiceSeconds` of sounding notes in
// all. Checked before anything is allocated, so a small file with a far note cannot exhaust memory.
struct RenderLimitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
inline constexpr double kMaxRenderSeconds = 20 * 60;
inline constexpr std::size_t kMaxRenderNotes = 100000;
inline constexpr double kMaxRenderVoiceSeconds = 4 * 60 * 60;

struct RenderOptions {
    int sampleRate = 44100;
    // Silence kept after the last note for the echoes and the reverb to ring out.
    double tailSeconds = 2.5;
    // The limiter's ceiling, about -1 dBFS.
    float ceiling = 0.89f;
};

// Interleaved stereo samples.
struct RenderedAudio {
    int sampleRate = 44100;
    std::vector<float> samples;

    int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// Peak and RMS (over both channels) of a stretch of stereo audio.
struct LevelStats {
    float peak = 0;
    float rms = 0;
};

// The demo songs' synthesizer. Channels pick their sound by program: 80-88 leads, 32-39 basses,
// 89-95 pads, the rest plucks; channel 10 (0-based 9) is the drum kit (36 kick, 38 snare,
// 39 clap, 42 and 46 hi-hats, 45 tom, 49 crash). Kicks duck the other instruments; leads and
// plucks feed a ping-pong echo of a dotted eighth; pads, leads and snares feed a reverb; a
// high-pass removes any offset and a look-ahead limiter keeps the sum under the ceiling.
// Deterministic: the same score renders the same samples.
// Throws RenderLimitError (see above).
RenderedAudio RenderScore(const Score& score, const RenderOptions& options = {});

LevelStats MeasureLevels(const RenderedAudio& audio, double fromSeconds, double toSeconds);

}  // namespace Lumenrun::Demo
