#pragma once

#include <memory>
#include <span>
#include <vector>

namespace Engine {

enum class FFTWindow { Rectangular };

// Magnitude spectrum of the most recent 2·N samples of one channel, as N bins from 0 Hz to half
// the sample rate (KissFFT real transform, rectangular window). A full-scale sine centred on a
// bin reads 0.5 there. N must be a power of two from 64 to 8192.
class SpectrumAnalyzer {
public:
    static constexpr int kMinSize = 64;
    static constexpr int kMaxSize = 8192;
    static bool IsValidSize(size_t bins);

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // `history` holds the latest samples, oldest first, at least 2 · bins.size() of them.
    // Throws std::invalid_argument for a size that is not a power of two from 64 to 8192.
    void Compute(std::span<const float> history, std::span<float> bins);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

// Power spectrum of one block of real samples: |X[k]|^2 for k = 0 ... size / 2 (KissFFT real
// transform, unscaled). The size is fixed at construction and must be even.
class PowerSpectrum {
public:
    explicit PowerSpectrum(int size);
    ~PowerSpectrum();
    PowerSpectrum(const PowerSpectrum&) = delete;
    PowerSpectrum& operator=(const PowerSpectrum&) = delete;

    int Size() const { return size_; }
    // `input` holds Size() samples; `power` receives Size() / 2 + 1 values.
    void Compute(std::span<const float> input, std::span<float> power);

private:
    struct Plan;
    int size_;
    std::unique_ptr<Plan> plan_;
};

// Sums of products x[i] * x[i + lag] for lag = 0 ... maxLag (fewer when x is shorter), through
// a zero-padded real FFT: O(n log n) rather than O(n * maxLag).
std::vector<double> Autocorrelation(std::span<const double> x, size_t maxLag);

// The last kMaxSize · 2 samples of one channel, written by the mixer and read for spectra.
class SampleHistory {
public:
    SampleHistory();
    void Push(const float* interleaved, int frames, int stride);
    void PushSilence(int frames);
    // Copies the newest `count` samples, oldest first.
    void Latest(std::span<float> out) const;

private:
    std::vector<float> ring_;
    size_t head_ = 0;
};

}  // namespace Engine
