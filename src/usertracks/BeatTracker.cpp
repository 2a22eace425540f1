#include "usertracks/BeatTracker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/Spectrum.hpp"

namespace Lumenrun {

namespace {

constexpr int kFrameSize = 128;
constexpr int kHop = 32;
constexpr int kBands = 24;
constexpr double kTargetRate = 5512.5;
constexpr double kLowestBandHz = 30.0;
constexpr double kHighestBandHz = 2700.0;
constexpr double kCompression = 1e5;  // log(1 + k * power): level-free above about -50 dB
constexpr double kMinBpm = 40.0;
constexpr double kMaxBpm = 240.0;
constexpr double kPreferredBpm = 120.0;
constexpr double kPreferenceOctaves = 1.0;  // deviation of the log-normal tempo preference
// The octave a listener taps when the music allows two: kPreferredLow ... kPreferredHigh.
constexpr double kPreferredLow = 88.0;
constexpr double kPreferredHigh = 176.0;
constexpr double kTightness = 100.0;  // weight of the gap penalty against onset strength
constexpr double kMinSeconds = 3.0;   // less audio than this has no beat to find
// Where in a frame an onset's flux peaks: a click entering the Hann window is strongest in the
// flux when it is about this many samples after the frame's start (measured on click tracks).
constexpr double kOnsetOffset = 0.78 * kFrameSize;

// log2(1 + x) for x >= 0 within about 1e-4: exponent bits plus a cubic on the mantissa. The
// envelope only compares these values, so the approximation costs nothing in accuracy that matters.
float FastLog2OnePlus(float x) {
    const float v = 1.0f + x;
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const auto exponent = static_cast<float>(static_cast<int32_t>(bits >> 23) - 127);
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m = 0;
    std::memcpy(&m, &bits, sizeof m);  // mantissa in [1, 2)
    const float t = m - 1.0f;
    return exponent + t * (1.4425449f + t * (-0.7181452f + t * 0.2755896f));
}

double HzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double MelToHz(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The tempo analysis of one finished envelope.
class GridFinder {
public:
    GridFinder(const std::vector<float>& raw, double fps) : fps_(fps) {
        const auto n = raw.size();
        // Local mean removed (half a second around each frame), negative parts dropped.
        const auto half = static_cast<std::ptrdiff_t>(std::lround(0.25 * fps));
        std::vector<double> prefix{0.0};  // prefix[i]: the sum of the first i values
        for (float v : raw) prefix.push_back(prefix.back() + v);
        onset_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const auto lo =
                static_cast<size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(i) - half));
            const size_t hi = std::min(n, i + static_cast<size_t>(half) + 1);
            const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
            onset_[i] = std::max(0.0, raw[i] - mean);
        }
        double sum = 0, squares = 0;
        for (double v : onset_) {
            sum += v;
            squares += v * v;
        }
        const double mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
        const double deviation =
            n > 0 ? std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean)) : 0.0;
        valid_ = deviation > 1e-9;
        if (valid_)
            for (double& v : onset_) v /= deviation;
        mean_ = valid_ ? mean / deviation : 0.0;
    }

    bool Valid() const { return valid_; }

    BeatGrid Find() {
        BeatGrid grid;
        Autocorrelate();
        double period = FirstPeriod();
        if (period <= 0) return grid;
        std::vector<double> beats = Track(period);
        period = ChooseAgainstThirds(period, beats);
        period = ChooseLevel(period, beats);
        Trim(beats);
        if (beats.size() < 2) return grid;
        // Periodicity at the beat, the half bar or the bar (a syncopated pattern may repeat only there).
        double periodicity = 0;
        for (double k : {1.0, 2.0, 4.0}) periodicity = std::max(periodicity, CorrelationAt(k * period));
        grid.confidence = std::sqrt(std::clamp(periodicity, 0.0, 1.0) * OnBeatShare(beats));
        grid.tempo = 60.0 * fps_ / FittedPeriod(beats, period);
        for (double frame : beats) grid.beats.push_back(Seconds(frame));
        grid.firstBeat = grid.beats.front();
        return grid;
    }

private:
    double Bpm(double period) const { return 60.0 * fps_ / period; }
    double Seconds(double frame) const { return (frame * kHop + kOnsetOffset - kFrameSize) / (fps_ * kHop); }

    void Autocorrelate() {
        const size_t n = onset_.size();
        slowestLag_ = static_cast<size_t>(std::ceil(60.0 * fps_ / kMinBpm)) + 2;
        maxLag_ = std::min(n / 2, 4 * slowestLag_);
        std::vector<double> centred(n);
        for (size_t i = 0; i < n; ++i) centred[i] = onset_[i] - mean_;
        corr_ = Engine::Autocorrelation(centred, maxLag_);
        corr_.resize(maxLag_ + 1, 0.0);
        for (size_t lag = 0; lag <= maxLag_ && lag < n; ++lag) corr_[lag] /= static_cast<double>(n - lag);
        if (corr_[0] > 0)
            for (double& c : corr_) c /= corr_[0];
    }

    // The strongest correlation within 4 % of the period (a drifting tempo smears the peak).
    double CorrelationAt(double period) const {
        const auto lo = static_cast<size_t>(std::max(1.0, std::floor(period * 0.96)));
        const auto hi = static_cast<size_t>(std::ceil(period * 1.04));
        double best = 0;
        for (size_t lag = lo; lag <= hi && lag <= maxLag_; ++lag) best = std::max(best, corr_[lag]);
        return best;
    }

    // The correlation at a lag and its first multiples (weights 1, 1/2, 1/3, 1/4): a beat period
    // repeats at the bar and half-bar too, a period between beats does not.
    double Comb(size_t lag) const {
        double sum = 0, weights = 0;
        for (size_t k = 1; k <= 4 && k * lag + 1 <= maxLag_; ++k) {
            const size_t at = k * lag;
            const double peak = std::max({corr_[at - 1], corr_[at], corr_[at + 1]});
            sum += peak / static_cast<double>(k);
            weights += 1.0 / static_cast<double>(k);
        }
        return weights > 0 ? sum / weights : 0.0;
    }

    // The best local maximum of the autocorrelation's comb, weighted by the tempo preference and
    // refined between lags.
    double FirstPeriod() const {
        const auto minLag = static_cast<size_t>(std::floor(60.0 * fps_ / kMaxBpm));
        double best = 0;
        size_t bestLag = 0;
        for (size_t lag = std::max<size_t>(minLag, 2); lag <= slowestLag_ && lag + 1 <= maxLag_; ++lag) {
            if (corr_[lag] < corr_[lag - 1] || corr_[lag] < corr_[lag + 1] || corr_[lag] <= 0) continue;
            const double octaves =
                std::log2(Bpm(static_cast<double>(lag)) / kPreferredBpm) / kPreferenceOctaves;
            const double score = Comb(lag) * std::exp(-0.5 * octaves * octaves);
            if (score > best) {
                best = score;
                bestLag = lag;
            }
        }
        if (bestLag == 0) return 0;
        const double a = corr_[bestLag - 1], b = corr_[bestLag], c = corr_[bestLag + 1];
        const double bend = a - 2 * b + c;
        const double shift = bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
        return static_cast<double>(bestLag) + shift;
    }

    // Strongest onset within two frames of `frame`.
    double StrengthAt(double frame) const {
        const auto centre = static_cast<std::ptrdiff_t>(std::lround(frame));
        double best = 0;
        for (std::ptrdiff_t i = centre - 2; i <= centre + 2; ++i)
            if (i >= 0 && i < static_cast<std::ptrdiff_t>(onset_.size()))
                best = std::max(best, onset_[static_cast<size_t>(i)]);
        return best;
    }

    // Mean strength of the points halfway between beats over that of the beats.
    double MidpointRatio(const std::vector<double>& beats) const {
        double on = 0, mid = 0;
        for (size_t i = 0; i + 1 < beats.size(); ++i) {
            on += StrengthAt(beats[i]);
            mid += StrengthAt(0.5 * (beats[i] + beats[i + 1]));
        }
        return on > 0 ? mid / on : 0.0;
    }

    // The weaker of every other beat's mean strength over the stronger.
    double AlternationRatio(const std::vector<double>& beats) const {
        double sums[2] = {0, 0};
        int counts[2] = {0, 0};
        for (size_t i = 0; i < beats.size(); ++i) {
            sums[i % 2] += StrengthAt(beats[i]);
            ++counts[i % 2];
        }
        if (counts[0] == 0 || counts[1] == 0) return 1.0;
        const double a = sums[0] / counts[0], b = sums[1] / counts[1];
        return std::max(a, b) > 0 ? std::min(a, b) / std::max(a, b) : 1.0;
    }

    // The period, or 2/3 or 3/2 of it when beats at that period hold clearly more onset strength
    // per beat (a syncopated pattern can make the dotted period correlate best).
    double ChooseAgainstThirds(double period, std::vector<double>& beats) const {
        const double base = OnBeatShare(beats) * period;  // share per beat, up to a constant
        double best = base * 1.15;
        double chosen = period;
        for (double factor : {2.0 / 3.0, 1.5}) {
            const double candidate = period * factor;
            if (Bpm(candidate) < kMinBpm || Bpm(candidate) > kMaxBpm) continue;
            std::vector<double> other = Track(candidate);
            const double lift = OnBeatShare(other) * candidate;
            if (lift > best) {
                best = lift;
                chosen = candidate;
                beats = std::move(other);
            }
        }
        return chosen;
    }

    // The metrical level a listener would tap, starting from `period`; `beats` follows it. Faster
    // when the points between the beats are about as strong as the beats and the faster level's
    // beats carry nearly all the onsets the current level misses (a click track), or, when the
    // music allows both, below kPreferredLow; slower when the beats in between
    // carry next to nothing (the slower level loses no onsets) or, when every other beat is much
    // weaker, from kPreferredHigh up.
    double ChooseLevel(double period, std::vector<double>& beats) {
        bool faster = false;
        for (int step = 0; step < 3; ++step) {
            const double next = 2 * Bpm(period);
            if (next > kMaxBpm) break;
            const std::vector<double> fast = Track(period / 2);
            const double missed = 1 - OnBeatShare(beats), stillMissed = 1 - OnBeatShare(fast);
            const double between = MidpointRatio(beats);
            const bool clear = stillMissed <= 0.2 * missed && missed > 0.1 && between >= 0.6;
            const bool preferred = between >= 0.45 && Bpm(period) < kPreferredLow && next < kPreferredHigh;
            if (!clear && !preferred) break;
            period /= 2;
            beats = fast;
            faster = true;
        }
        if (faster) return period;
        for (int step = 0; step < 3; ++step) {
            const double next = Bpm(period) / 2;
            if (next < kMinBpm) break;
            const std::vector<double> slow = Track(period * 2);
            const bool clear = OnBeatShare(slow) >= OnBeatShare(beats) - 0.05;
            const bool preferred =
                AlternationRatio(beats) < 0.6 && Bpm(period) >= kPreferredHigh && next >= kPreferredLow;
            if (!clear && !preferred) break;
            period *= 2;
            beats = slow;
        }
        return period;
    }

    // The best chain of beats for `period` (envelope frames, refined between frames).
    std::vector<double> Track(double period) const {
        const size_t n = onset_.size();
        // Onsets smoothed by a Gaussian of a 32nd of the period.
        const double sigma = std::max(1.0, period / 32.0);
        const auto reach = static_cast<std::ptrdiff_t>(std::ceil(3 * sigma));
        std::vector<double> kernel(static_cast<size_t>(2 * reach + 1));
        for (std::ptrdiff_t k = -reach; k <= reach; ++k)
            kernel[static_cast<size_t>(k + reach)] =
                std::exp(-0.5 * (static_cast<double>(k) / sigma) * (static_cast<double>(k) / sigma));
        std::vector<double> local(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            double s = 0;
            for (std::ptrdiff_t k = -reach; k <= reach; ++k) {
                const auto j = static_cast<std::ptrdiff_t>(i) + k;
                if (j >= 0 && j < static_cast<std::ptrdiff_t>(n))
                    s += onset_[static_cast<size_t>(j)] * kernel[static_cast<size_t>(k + reach)];
            }
            local[i] = s;
        }
        const auto shortest = std::max<size_t>(1, static_cast<size_t>(std::lround(period * 2 / 3)));
        const auto longest = std::max(shortest, static_cast<size_t>(std::lround(period * 3 / 2)));
        std::vector<double> penalty(longest + 1, 0.0);
        for (size_t d = shortest; d <= longest; ++d) {
            const double l = std::log(static_cast<double>(d) / period);
            penalty[d] = -kTightness * l * l;
        }
        std::vector<double> score(n);
        std::vector<std::ptrdiff_t> back(n, -1);
        for (size_t t = 0; t < n; ++t) {
            double best = -std::numeric_limits<double>::infinity();
            std::ptrdiff_t from = -1;
            for (size_t d = shortest; d <= longest && d <= t; ++d) {
                const double v = score[t - d] + penalty[d];
                if (v > best) {
                    best = v;
                    from = static_cast<std::ptrdiff_t>(t - d);
                }
            }
            // A chain may also start here: no predecessor beats one that costs more than it brings.
            if (best < 0) from = -1;
            score[t] = local[t] + (from >= 0 ? best : 0.0);
            back[t] = from;
        }
        // The chain ends at the best score within the last period.
        size_t end = n - 1;
        const size_t tail = std::min(n, static_cast<size_t>(std::lround(period)) + 1);
        for (size_t t = n - tail; t < n; ++t)
            if (score[t] > score[end]) end = t;
        std::vector<double> beats;
        for (auto t = static_cast<std::ptrdiff_t>(end); t >= 0; t = back[static_cast<size_t>(t)]) {
            const auto i = static_cast<size_t>(t);
            double frame = static_cast<double>(i);
            if (i > 0 && i + 1 < n) {
                const double a = local[i - 1], b = local[i], c = local[i + 1];
                const double bend = a - 2 * b + c;
                if (bend < 0 && b >= a && b >= c) frame += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
            }
            beats.push_back(frame);
        }
        std::reverse(beats.begin(), beats.end());
        return beats;
    }

    // The share of all onset strength that lies within two frames of a beat.
    double OnBeatShare(const std::vector<double>& beats) const {
        double total = 0, near = 0;
        for (double v : onset_) total += v;
        auto next = static_cast<std::ptrdiff_t>(0);  // first frame not yet counted
        for (double b : beats) {
            const auto c = static_cast<std::ptrdiff_t>(std::lround(b));
            for (std::ptrdiff_t i = std::max(next, c - 2); i <= c + 2; ++i)
                if (i >= 0 && i < static_cast<std::ptrdiff_t>(onset_.size()))
                    near += onset_[static_cast<size_t>(i)];
            next = std::max(next, c + 3);
        }
        return total > 0 ? std::clamp(near / total, 0.0, 1.0) : 0.0;
    }

    // Drops the beats over silence before the first and after the last real onset.
    void Trim(std::vector<double>& beats) const {
        std::vector<double> strength;
        strength.reserve(beats.size());
        for (double b : beats) strength.push_back(StrengthAt(b));
        const double threshold = 0.2 * Median(strength);
        size_t first = 0, last = beats.size();
        while (first < last && strength[first] < threshold) ++first;
        while (last > first && strength[last - 1] < threshold) --last;
        beats = std::vector<double>(beats.begin() + static_cast<std::ptrdiff_t>(first),
                                    beats.begin() + static_cast<std::ptrdiff_t>(last));
    }

    // The mean beat period over the gaps that agree with the median gap (a gap of k periods counts
    // k times); the odd syncopated step of the chain does not bend the tempo.
    static double FittedPeriod(const std::vector<double>& beats, double period) {
        std::vector<double> gaps;
        for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
        const double median = Median(gaps);
        if (median <= 0) return period;
        double sum = 0, count = 0;
        for (double gap : gaps) {
            const double k = std::round(gap / median);
            if (k >= 1 && std::abs(gap / (k * median) - 1) < 0.1) {
                sum += gap;
                count += k;
            }
        }
        return count > 0 ? sum / count : median;
    }

    double fps_;
    std::vector<double> onset_;
    double mean_ = 0;
    bool valid_ = false;
    size_t slowestLag_ = 0;  // the period of kMinBpm
    size_t maxLag_ = 0;
    std::vector<double> corr_;
};

}  // namespace

bool BeatGrid::IsSteady() const {
    return tempo > 0 && !beats.empty() && confidence >= BeatTracker::kSteadyConfidence;
}

BeatTracker::BeatTracker(int channels, int sampleRate) : channels_(std::max(1, channels)) {
    if (sampleRate <= 0) throw std::invalid_argument("beat analysis needs a positive sample rate");
    decimation_ = std::max(1, static_cast<int>(std::lround(sampleRate / kTargetRate)));
    rate_ = static_cast<double>(sampleRate) / decimation_;
    window_.resize(kFrameSize);
    for (int i = 0; i < kFrameSize; ++i)
        window_[static_cast<size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kFrameSize));
    frame_.resize(kFrameSize);
    power_.resize(kFrameSize / 2 + 1);
    bands_.resize(kBands);
    lastBands_.resize(kBands);
    fft_ = std::make_unique<Engine::PowerSpectrum>(kFrameSize);

    // Triangular mel filters, each given at least its nearest bin.
    const double lo = HzToMel(kLowestBandHz), hi = HzToMel(std::min(kHighestBandHz, rate_ / 2));
    filters_.resize(kBands);
    const double binHz = rate_ / kFrameSize;
    for (int b = 0; b < kBands; ++b) {
        const double f0 = MelToHz(lo + (hi - lo) * b / (kBands + 1));
        const double f1 = MelToHz(lo + (hi - lo) * (b + 1) / (kBands + 1));
        const double f2 = MelToHz(lo + (hi - lo) * (b + 2) / (kBands + 1));
        auto& filter = filters_[static_cast<size_t>(b)];
        for (size_t k = 0; k < power_.size(); ++k) {
            const double f = static_cast<double>(k) * binHz;
            const double w = f <= f1 ? (f - f0) / (f1 - f0) : (f2 - f) / (f2 - f1);
            if (w > 0) filter.emplace_back(static_cast<int>(k), static_cast<float>(w));
        }
        if (filter.empty()) filter.emplace_back(static_cast<int>(std::lround(f1 / binHz)), 1.0f);
    }
    // Frames start a whole frame before the audio, so an onset at its very start is seen rising.
    buffer_.assign(kFrameSize, 0.0f);
}

BeatTracker::~BeatTracker() = default;

double BeatTracker::EnvelopeRate() const {
    return rate_ / kHop;
}

void BeatTracker::Feed(std::span<const float> interleaved) {
    const auto channels = static_cast<size_t>(channels_);
    const size_t frames = interleaved.size() / channels;
    const float* in = interleaved.data();
    const float scale = 1.0f / static_cast<float>(channels_ * decimation_);
    // Mixed to mono in one pass (vectorised for the usual layouts), then decimated.
    mono_.resize(frames);
    if (channels == 2) {
        for (size_t f = 0; f < frames; ++f) mono_[f] = in[2 * f] + in[2 * f + 1];
    } else if (channels == 1) {
        std::copy(in, in + frames, mono_.begin());
    } else {
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += in[f * channels + c];
            mono_[f] = sum;
        }
    }
    for (float m : mono_) {
        decimSum_ += m;
        if (++decimCount_ < decimation_) continue;
        buffer_.push_back(decimSum_ * scale);
        decimSum_ = 0;
        decimCount_ = 0;
    }
    ProcessFrame();
}

void BeatTracker::ProcessFrame() {
    while (buffer_.size() - bufferStart_ >= kFrameSize) {
        for (size_t i = 0; i < kFrameSize; ++i) frame_[i] = buffer_[bufferStart_ + i] * window_[i];
        fft_->Compute(frame_, power_);
        // Power scaled so that a full-scale sine reads about 1 in its band.
        constexpr float norm = 16.0f / (static_cast<float>(kFrameSize) * static_cast<float>(kFrameSize));
        float flux = 0;
        for (size_t b = 0; b < filters_.size(); ++b) {
            float e = 0;
            for (const auto& [bin, weight] : filters_[b]) e += power_[static_cast<size_t>(bin)] * weight;
            bands_[b] = FastLog2OnePlus(static_cast<float>(kCompression) * e * norm);
            if (haveLast_) flux += std::max(0.0f, bands_[b] - lastBands_[b]);
        }
        std::swap(bands_, lastBands_);
        haveLast_ = true;
        envelope_.push_back(flux);
        bufferStart_ += kHop;
    }
    if (bufferStart_ >= 2 * kFrameSize) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bufferStart_));
        bufferStart_ = 0;
    }
}

BeatGrid BeatTracker::Finish() const {
    if (static_cast<double>(envelope_.size()) < kMinSeconds * EnvelopeRate()) return {};
    GridFinder finder(envelope_, EnvelopeRate());
    if (!finder.Valid()) return {};
    return finder.Find();
}

BeatGrid BeatTracker::Analyse(Engine::AudioDecoder& decoder, const std::atomic<bool>* cancel,
                              const std::function<void(double)>& progress) {
    BeatTracker tracker(decoder.Channels(), decoder.SampleRate());
    std::vector<float> block(4096 * static_cast<size_t>(std::max(1, decoder.Channels())));
    const int64_t total = decoder.Frames();
    int64_t done = 0;
    while (true) {
        if (cancel != nullptr && cancel->load()) throw AnalysisCancelled();
        const int64_t read = decoder.Read(block);
        if (read <= 0) break;
        tracker.Feed(std::span<const float>(
            block.data(), static_cast<size_t>(read) * static_cast<size_t>(decoder.Channels())));
        done += read;
        if (progress && total > 0)
            progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    }
    if (cancel != nullptr && cancel->load()) throw AnalysisCancelled();
    return tracker.Finish();
}

BeatGrid BeatTracker::Analyse(std::span<const float> interleaved, int channels, int sampleRate) {
    BeatTracker tracker(channels, sampleRate);
    tracker.Feed(interleaved);
    return tracker.Finish();
}

BeatAnalysis::BeatAnalysis(std::string path) {
    worker_ = std::thread([this, path = std::move(path)] {
        try {
            Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
            grid_ = BeatTracker::Analyse(decoder, &cancel_, [this](double p) { progress_ = p; });
            progress_ = 1.0;
        } catch (const std::exception& e) {
            grid_ = {};
            error_ = e.what();
        }
        done_ = true;
    });
}

BeatAnalysis::~BeatAnalysis() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

}  // namespace Lumenrun
