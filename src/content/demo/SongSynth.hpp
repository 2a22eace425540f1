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
    // The limiter's ceiling, about -1.4 dBFS: it limits sample peaks, and the Ogg encoder's
    // overshoot at sharp transients (up to 14 % in the demo songs) must stay under full scale.
    float ceiling = 0.85f;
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

// The demo songs' synthesizer. Channels pick their sound by program:
//   leads   80 square, 81 detuned saws, 82 chip pulse, 83 bell, 84 FM brass, 85 flute (sine with
//           vibrato), 86 nasal narrow pulse, 88 warm saw;
//   pads    89 saw pad, 90 FM electric piano, 91 organ (three sine drawbars), 92 glass
//           (slow triangles), 93 strings;
//   basses  33 sub (sine), 34 acid (resonant low-pass snapped open by each note), 35 plucked
//           pulse, 36 FM growl, 39 reese (beating detuned saws), 32-38 otherwise the saw bass;
//   plucks  11 mallet (FM strike), any other program the pulse pluck.
// Channel 10 (0-based 9) is the drum kit: 35 long gliding kick, 36 kick, 37 rim, 38 snare,
// 39 clap, 42 and 46 hi-hats, 44 tight hat, 45 tom, 49 crash, 51 ride, 70 shaker. Kicks (35, 36)
// duck the other instruments; leads and plucks feed a ping-pong echo of a dotted eighth; pads,
// leads and snares feed a reverb; a high-pass removes any offset and a look-ahead limiter keeps
// the sum under the ceiling.
// Deterministic: the same score renders the same samples.
// Throws RenderLimitError (see above).
RenderedAudio RenderScore(const Score& score, const RenderOptions& options = {});

LevelStats MeasureLevels(const RenderedAudio& audio, double fromSeconds, double toSeconds);

}  // namespace Lumenrun::Demo
