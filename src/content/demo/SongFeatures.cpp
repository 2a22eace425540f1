/*
 * Turns rendered stereo audio into summary measures and into a greyscale picture, both from the
 * same windowed power spectra. MeasureFeatures passes over the spectra twice, since the silence
 * floor and the log scale depend on the loudest frame; the second pass fills the flux curve that
 * the onset search then reads. SpectrogramPgm likewise stores its levels until the loudest is
 * known.
 */
#include "content/demo/SongFeatures.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/Spectrum.hpp"
#include "usertracks/BeatTracker.hpp"

namespace Lumenrun::Demo {
namespace {

constexpr int kFrame = 2048;
constexpr int kHop = 1024;
// A rise of the flux smaller than this is no onset: it keeps a steady tone's frame-to-frame
// ripple out (a soft hi-hat at -40 dB rises by tens).
constexpr double kFluxFloor = 1.0;

// Power spectra of the mono mix, one per hop, Hann-windowed.
std::vector<std::vector<float>> Spectra(const RenderedAudio& audio) {
    const int64_t frames = audio.Frames();
    std::vector<float> window(kFrame), input(kFrame);
    for (int i = 0; i < kFrame; ++i)
        window[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * i / (kFrame - 1));
    Engine::PowerSpectrum fft(kFrame);
    std::vector<std::vector<float>> spectra;
    // Only whole frames are read: 4096 samples give frames at 0, 1024 and 2048, and audio shorter
    // than 2048 gives no spectra, which callers must allow for.
    for (int64_t at = 0; at + kFrame <= frames; at += kHop) {
        for (int i = 0; i < kFrame; ++i) {
            const auto f = static_cast<std::size_t>(at + i);
            input[i] = 0.5f * (audio.samples[2 * f] + audio.samples[2 * f + 1]) * window[i];
        }
        std::vector<float> power(kFrame / 2 + 1);
        fft.Compute(input, power);
        spectra.push_back(std::move(power));
    }
    return spectra;
}

}  // namespace

SongFeatures MeasureFeatures(const RenderedAudio& audio) {
    SongFeatures out;
    out.tempo = BeatTracker::Analyse(audio.samples, 2, audio.sampleRate).tempo;
    const auto spectra = Spectra(audio);
    if (spectra.empty()) return out;
    const double binHz = static_cast<double>(audio.sampleRate) / kFrame;
    std::vector<double> energy(spectra.size());
    double loudest = 0;
    for (std::size_t f = 0; f < spectra.size(); ++f) {
        double sum = 0;
        for (float p : spectra[f]) sum += p;
        energy[f] = sum;
        loudest = std::max(loudest, sum);
    }
    const double floor = loudest * 1e-6;
    double low = 0, mid = 0, high = 0, centroidSum = 0, centroidSquares = 0;
    int counted = 0;
    std::vector<double> flux(spectra.size(), 0.0);
    // Log-compressed power of the frame before and of this frame, per bin.
    const std::size_t bins = spectra.front().size();
    std::vector<float> previousLog(bins), currentLog(bins);
    // Scaling by the loudest frame makes the flux independent of the render's overall level. On
    // pure silence the scale is infinite and the logs NaN, but each frame is then quiet and no
    // measure reads them.
    const auto scale = static_cast<float>(1e4 / loudest);
    for (std::size_t f = 0; f < spectra.size(); ++f) {
        for (std::size_t k = 0; k < bins; ++k) currentLog[k] = std::log1p(scale * spectra[f][k]);
        const bool quiet = energy[f] <= floor || energy[f] == 0;
        if (f > 0 && !quiet) {
            for (std::size_t k = 1; k < bins; ++k) {
                const float rise = currentLog[k] - previousLog[k];
                if (rise > 0) flux[f] += rise;
            }
        }
        // Swapped before quiet frames are skipped, so a note that enters after silence is compared
        // with that silence and not with the last loud frame.
        std::swap(previousLog, currentLog);
        if (quiet) continue;
        double weighted = 0;
        for (std::size_t k = 1; k < bins; ++k) {
            // At 44100 Hz a bin is 21.53 Hz wide, so bin 11 (236.9 Hz) counts as low and bin 12
            // (258.4 Hz) as mid. Bin 0, the DC offset, enters no share.
            const double hz = static_cast<double>(k) * binHz;
            const double p = spectra[f][k];
            weighted += hz * p;
            (hz < 250 ? low : hz < 4000 ? mid : high) += p;
        }
        const double centroid = weighted / energy[f];
        centroidSum += centroid;
        centroidSquares += centroid * centroid;
        ++counted;
    }
    if (counted > 0) {
        out.centroidMean = centroidSum / counted;
        // Rounding can leave the difference a little below zero when the centroids are equal; the
        // clamp keeps the root from giving NaN.
        out.centroidSpread =
            std::sqrt(std::max(0.0, centroidSquares / counted - out.centroidMean * out.centroidMean));
    }
    const double total = low + mid + high;
    if (total > 0) {
        out.lowShare = low / total;
        out.midShare = mid / total;
        out.highShare = high / total;
    }
    // Onsets: local maxima of the flux over +-3 frames that stand above 1.5 x its mean over
    // +-16 frames (about 0.4 s) and above the floor.
    int onsets = 0;
    const auto n = static_cast<int64_t>(flux.size());
    for (int64_t f = 0; f < n; ++f) {
        double localSum = 0;
        int localCount = 0;
        // Of equal neighbours the earliest wins: two frames of flux 5 side by side make one onset,
        // at the first.
        bool peak = flux[f] > 0;
        for (int64_t j = std::max<int64_t>(0, f - 16); j <= std::min(n - 1, f + 16); ++j) {
            localSum += flux[j];
            ++localCount;
            if (std::abs(j - f) <= 3 && j != f && flux[j] >= flux[f] && (j < f || flux[j] > flux[f]))
                peak = false;
        }
        // The mean includes the peak itself. A lone rise of 40 in a full window of 33 frames has a
        // mean of 1.21 and must pass 1.5 x 1.21 + 1 = 2.82.
        if (peak && flux[f] > 1.5 * localSum / localCount + kFluxFloor) ++onsets;
    }
    const double seconds = static_cast<double>(audio.Frames()) / audio.sampleRate;
    out.onsetDensity = seconds > 0 ? onsets / seconds : 0;
    return out;
}

std::string SpectrogramPgm(const RenderedAudio& audio, int rows) {
    const auto spectra = Spectra(audio);
    const double binHz = static_cast<double>(audio.sampleRate) / kFrame;
    const auto columns = spectra.size();
    std::vector<float> db(columns * static_cast<std::size_t>(rows), -200.0f);
    float loudest = -200.0f;
    for (std::size_t c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const double lo = 40.0 * std::pow(400.0, static_cast<double>(r) / rows);
            const double hi = 40.0 * std::pow(400.0, static_cast<double>(r + 1) / rows);
            const auto k0 = static_cast<std::size_t>(lo / binHz);
            // Low bands can be narrower than a bin, so at least one bin is read. At 44100 Hz and
            // 160 rows the lowest band, 40 to 41.5 Hz, gives bin 1 for both ends, and k1 becomes
            // 2.
            const auto k1 = std::max(k0 + 1, static_cast<std::size_t>(hi / binHz));
            double sum = 0;
            for (std::size_t k = k0; k < k1 && k < spectra[c].size(); ++k) sum += spectra[c][k];
            // The added 1e-20 keeps the logarithm finite for a sum of 0, at -200 dB. Taking the
            // mean over the bins keeps wide high bands from looking louder for their width.
            const auto value =
                static_cast<float>(10.0 * std::log10(sum / static_cast<double>(k1 - k0) + 1e-20));
            db[c * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)] = value;
            loudest = std::max(loudest, value);
        }
    }
    std::string out = "P5\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n255\n";
    // PGM stores the top line first, so the highest band is written first.
    for (int r = rows - 1; r >= 0; --r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // A level 40 dB below the loudest gives (-40 + 80) / 80 x 255 = 127.5, stored as 127.
            // The string holds raw bytes, zeros included, so write it out by its size.
            const float v = db[c * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)] - loudest;
            out += static_cast<char>(
                static_cast<unsigned char>(std::clamp((v + 80.0f) / 80.0f, 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

}  // namespace Lumenrun::Demo
