/*
 * Turns blocks of real samples into magnitudes, powers or autocorrelation sums through KissFFT,
 * and keeps a ring of recent samples from which a block can be copied. Both analyser classes own a
 * plan holding the transform's configuration and output buffer: one rebuilds it when the requested
 * size changes, the other fixes it at construction. Autocorrelation allocates and frees its own
 * configurations on each call. KissFFT does not normalise its results, so each user applies or
 * omits the scaling itself.
 */
#include "platform/audio/Spectrum.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

struct SpectrumAnalyzer::Plan {
    int size = 0;  // real transform length, 2 · bins
    kiss_fftr_cfg cfg = nullptr;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;
    ~Plan() { kiss_fftr_free(cfg); }
};

bool SpectrumAnalyzer::IsValidSize(size_t bins) {
    // A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64. Zero would pass the
    // bit test but fails the minimum.
    return bins >= kMinSize && bins <= kMaxSize && (bins & (bins - 1)) == 0;
}

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::Compute(std::span<const float> history, std::span<float> bins) {
    if (!IsValidSize(bins.size())) {
        throw std::invalid_argument("Spectrum size must be a power of two from 64 to 8192, got " +
                                    std::to_string(bins.size()));
    }
    const int size = static_cast<int>(bins.size()) * 2;
    if (history.size() < static_cast<size_t>(size)) throw std::invalid_argument("Spectrum history too short");
    // The plan is reused until the size changes. The new one is filled in a local first, so a
    // failed allocation leaves the old plan intact.
    if (!plan_ || plan_->size != size) {
        auto plan = std::make_unique<Plan>();
        plan->size = size;
        plan->cfg = kiss_fftr_alloc(size, 0, nullptr, nullptr);
        if (plan->cfg == nullptr) throw std::runtime_error("Spectrum plan allocation failed");
        plan->input.resize(static_cast<size_t>(size));
        plan->output.resize(static_cast<size_t>(size) / 2 + 1);
        plan_ = std::move(plan);
    }
    // Only the tail of a longer history is used, so the spectrum covers the newest samples.
    std::copy(history.end() - size, history.end(), plan_->input.begin());
    kiss_fftr(plan_->cfg, plan_->input.data(), plan_->output.data());
    const float scale = 1.0f / static_cast<float>(size);
    // For 64 bins the transform takes 128 samples and yields 65 values; the last one, at half the
    // sample rate, is not reported.
    for (size_t k = 0; k < bins.size(); ++k) {
        const auto& c = plan_->output[k];
        bins[k] = std::sqrt(c.r * c.r + c.i * c.i) * scale;
    }
}

struct PowerSpectrum::Plan {
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_cpx> output;
    ~Plan() { kiss_fftr_free(cfg); }
};

// The real transform needs an even length, so the size is checked before KissFFT sees it. If a
// check throws, plan_ is already a complete member and frees itself.
PowerSpectrum::PowerSpectrum(int size) : size_(size), plan_(std::make_unique<Plan>()) {
    if (size < 2 || size % 2 != 0) throw std::invalid_argument("Power spectrum size must be even");
    plan_->cfg = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    if (plan_->cfg == nullptr) throw std::runtime_error("Power spectrum plan allocation failed");
    plan_->output.resize(static_cast<size_t>(size) / 2 + 1);
}

PowerSpectrum::~PowerSpectrum() = default;

void PowerSpectrum::Compute(std::span<const float> input, std::span<float> power) {
    if (input.size() != static_cast<size_t>(size_) || power.size() != plan_->output.size())
        throw std::invalid_argument("Power spectrum block of the wrong size");
    kiss_fftr(plan_->cfg, input.data(), plan_->output.data());
    for (size_t k = 0; k < power.size(); ++k) {
        const auto& c = plan_->output[k];
        power[k] = c.r * c.r + c.i * c.i;
    }
}

std::vector<double> Autocorrelation(std::span<const double> x, size_t maxLag) {
    const size_t n = x.size();
    if (n == 0) return {};
    maxLag = std::min(maxLag, n - 1);
    // The transform treats the signal as circular, so zeros must separate its end from its start.
    // With n = 5 and maxLag = 10, the lag is cut to 4, at least 10 slots are needed, and size
    // becomes 16.
    size_t size = 2;
    while (size < n + maxLag + 1) size *= 2;  // no wrap-around into the lags wanted
    kiss_fftr_cfg forward = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    kiss_fftr_cfg inverse = kiss_fftr_alloc(static_cast<int>(size), 1, nullptr, nullptr);
    if (forward == nullptr || inverse == nullptr) {
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
        throw std::runtime_error("Autocorrelation plan allocation failed");
    }
    std::vector<float> signal(size, 0.0f);
    for (size_t i = 0; i < n; ++i) signal[i] = static_cast<float>(x[i]);
    std::vector<kiss_fft_cpx> spectrum(size / 2 + 1);
    kiss_fftr(forward, signal.data(), spectrum.data());
    // Replacing each value by its squared magnitude makes the inverse transform yield the sums of
    // lagged products.
    for (auto& c : spectrum) {
        c.r = c.r * c.r + c.i * c.i;
        c.i = 0;
    }
    kiss_fftri(inverse, spectrum.data(), signal.data());
    kiss_fftr_free(forward);
    kiss_fftr_free(inverse);
    std::vector<double> out(maxLag + 1);
    // A forward and inverse pair multiplies the signal by size, which is divided out here.
    for (size_t lag = 0; lag <= maxLag; ++lag) out[lag] = signal[lag] / static_cast<double>(size);
    return out;
}

SampleHistory::SampleHistory() : ring_(static_cast<size_t>(SpectrumAnalyzer::kMaxSize) * 2, 0.0f) {}

// Takes the first sample of each group of `stride`, so the pointer passed in selects the channel.
void SampleHistory::Push(const float* interleaved, int frames, int stride) {
    for (int i = 0; i < frames; ++i) {
        ring_[head_] = interleaved[static_cast<ptrdiff_t>(i) * stride];
        head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
    }
}

void SampleHistory::PushSilence(int frames) {
    for (int i = 0; i < frames; ++i) {
        ring_[head_] = 0.0f;
        head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
    }
}

void SampleHistory::Latest(std::span<float> out) const {
    const size_t n = std::min(out.size(), ring_.size());
    // head_ is the next slot to write, so the newest n samples end just before it. Adding the ring
    // size first keeps the unsigned subtraction from wrapping: with head_ = 10, n = 64 and 16384
    // slots, reading starts at 16330.
    size_t index = (head_ + ring_.size() - n) % ring_.size();
    for (size_t i = 0; i < n; ++i) {
        out[i] = ring_[index];
        index = index + 1 == ring_.size() ? 0 : index + 1;
    }
}

}  // namespace Engine
