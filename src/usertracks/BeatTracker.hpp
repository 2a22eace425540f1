// Tempo and beat grid of the player's own music.
//
// Method: beat tracking by dynamic programming over an onset-strength envelope.
// 1. Onset strength: the audio mixed to mono and brought near 5.5 kHz, a 128-point Hann STFT every
//    32 samples (about 172 envelope frames a second), 24 mel bands up to 2.7 kHz, log-compressed,
//    the positive band differences summed (spectral flux); the local mean is removed and the
//    result scaled to unit deviation, so the loudness of the song does not matter. (Kick, snare
//    body, bass and chords carry the beat below 2.7 kHz; the band limit keeps the analysis cheaper
//    than the decode.)
// 2. Tempo induction: the envelope's autocorrelation, combed over each lag's first multiples and
//    weighted by a log-normal preference around 120 per minute, gives a first period; 2/3 or 3/2
//    of it replaces it when beats there hold clearly more onset strength each. The metrical level is then
//    taken from the music itself: beats are tracked at that period, and the period is halved while the points
//    between the beats are about as strong as the beats, or doubled while every other beat is much weaker.
//    Only when that evidence is ambiguous does the preference for 88 ... 176 per minute decide.
// 3. Beat tracking: the best chain of beats through the envelope, each beat scored by its onset
//    strength and by how far its gap to the previous beat strays from the period (log ratio
//    squared). Beats over silence at the start and the end are dropped; the fractional tempo comes
//    from the mean of the gaps that agree with the median gap.
// Confidence is the geometric mean of the envelope's normalised autocorrelation at the beat period
// (or its double or fourfold, the half bar and bar, when stronger) and the share of all onset strength that
// falls on the beats (0 for silence, near 1 for a click track); below kSteadyConfidence the song has no
// steady beat.
//
// Memory stays bounded: audio is consumed block by block, and only the envelope (4 bytes per
// 5.8 ms) and the tracker's per-frame tables are kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Engine {
class AudioDecoder;
class PowerSpectrum;
}  // namespace Engine

namespace Lumenrun {

struct BeatGrid {
    double tempo = 0;           // beats per minute, fractional; 0 when no beat was found
    double firstBeat = 0;       // seconds
    double confidence = 0;      // 0 ... 1
    std::vector<double> beats;  // seconds, in order

    // Whether the grid describes a steady beat a level can follow.
    bool IsSteady() const;
};

// Raised by an analysis that was cancelled.
class AnalysisCancelled : public std::runtime_error {
public:
    AnalysisCancelled() : std::runtime_error("beat analysis cancelled") {}
};

class BeatTracker {
public:
    // Measured on synthetic material: click tracks and drum patterns reach 0.5 ... 1, white noise and
    // speech-like bursts stay below 0.2, silence is 0.
    static constexpr double kSteadyConfidence = 0.3;

    BeatTracker(int channels, int sampleRate);
    ~BeatTracker();
    BeatTracker(const BeatTracker&) = delete;
    BeatTracker& operator=(const BeatTracker&) = delete;

    // Feeds interleaved samples (any number of whole frames).
    void Feed(std::span<const float> interleaved);
    // Analyses everything fed so far.
    BeatGrid Finish() const;

    // Envelope frames per second.
    double EnvelopeRate() const;
    const std::vector<float>& Envelope() const { return envelope_; }

    // Decodes `decoder` from its position in blocks and analyses it. `cancel` is checked between
    // blocks (AnalysisCancelled); `progress` gets 0 ... 1 after each block when the length is known.
    static BeatGrid Analyse(Engine::AudioDecoder& decoder, const std::atomic<bool>* cancel = nullptr,
                            const std::function<void(double)>& progress = {});
    static BeatGrid Analyse(std::span<const float> interleaved, int channels, int sampleRate);

private:
    void ProcessFrame();

    int channels_;
    int decimation_;
    double rate_;  // rate after decimation
    float decimSum_ = 0;
    int decimCount_ = 0;
    std::vector<float> mono_;    // one fed block mixed to mono
    std::vector<float> buffer_;  // decimated mono waiting to be framed
    size_t bufferStart_ = 0;
    std::vector<float> window_, frame_, power_, bands_, lastBands_;
    std::vector<std::vector<std::pair<int, float>>> filters_;  // per band: (bin, weight)
    std::unique_ptr<Engine::PowerSpectrum> fft_;
    bool haveLast_ = false;
    std::vector<float> envelope_;
};

// The analysis of one audio file on a worker thread. Destroying it cancels and joins.
class BeatAnalysis {
public:
    explicit BeatAnalysis(std::string path);
    ~BeatAnalysis();
    BeatAnalysis(const BeatAnalysis&) = delete;
    BeatAnalysis& operator=(const BeatAnalysis&) = delete;

    void Cancel() { cancel_ = true; }
    bool Done() const { return done_; }
    double Progress() const { return progress_; }
    // Valid once Done(): the grid (empty on failure), and the failure text ("" when it succeeded;
    // "beat analysis cancelled" when cancelled).
    const BeatGrid& Grid() const { return grid_; }
    const std::string& Error() const { return error_; }

private:
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<double> progress_{0};
    BeatGrid grid_;
    std::string error_;
    std::thread worker_;
};

}  // namespace Lumenrun
