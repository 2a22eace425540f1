// Tempo detection for the player's own music files.
//
// The analysis takes the second half of a clip, first channel only, as 16-bit values, sums their
// squares over windows of 3,601 values (82 ms at 44.1 kHz; consecutive windows share a border
// value), counts the windows louder than their surroundings, and turns the count per minute into a
// tempo: rounded (halves to even), times 0.86, rounded again, folded into MIN_BPM ... MAX_BPM.
//
// The clip's real channel count and rate are honoured: only the first channel is analysed, and the
// window and the duration follow the clip's rate, so a mono or a 48 kHz file gives the tempo of its
// two-channel 44.1 kHz version; two-channel 44.1 kHz clips get exactly the arithmetic above.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/Routine.hpp"

namespace Engine {
class Context;
class SignalBus;
}  // namespace Engine

namespace Lumenrun {

class BPMDetector {
public:
    static constexpr int32_t MIN_BPM = 90;
    static constexpr int32_t MAX_BPM = 180;

    // Loads the file address of filename as audio, waits for it, and runs DetectBPM on it. A file that
    // cannot be loaded or decoded reports tempo 0 (SignalOnBpmDetected{0} when sendSignal is set).
    static Engine::Routine StartDetectingBPMFromFile(Engine::Context& context, std::string filename,
                                                     bool sendSignal);

    // The unrounded tempo estimate of the clip (0 when it has too little audio for 21 windows); with
    // sendSignal, also sends SignalOnBpmDetected with the folded tempo over `signals`.
    static double DetectBPM(Engine::AudioClip& audioClip, bool sendSignal, Engine::SignalBus& signals);

    // The unrounded estimate for first-channel 16-bit values analysed at `frequency` frames per second.
    static double DetectBPM(std::span<const int16_t> samples, int frequency);

    // The whole-number tempo reported for a raw estimate: 0 stays 0, anything else ends in
    // MIN_BPM ... MAX_BPM.
    static int32_t FoldTempo(double rawBpm);

    // A sample value -1.0 ... 1.0 as the analysis sees it: times 32,767 in single precision,
    // truncated toward zero, low 16 bits kept.
    static int16_t ToSample16(float value);

private:
    // Sum of squares of samples[start ... stop], both included.
    static double rangeQuadSum(std::span<const int16_t> samples, int64_t start, int64_t stop);
    // Sum of data[start ... stop], both included.
    static double rangeSum(std::span<const double> data, int64_t start, int64_t stop);
};

}  // namespace Lumenrun
