// A rendered song's sound in a few numbers, to tell songs apart and to check a render by ear's
// stand-in: tempo, brightness, how busy it is and where its energy lies.
//
// Contract:
// - `tempo`: the beat tracker's tempo of the whole song (beats per minute).
// - The spectrum is read in frames of 2048 samples of the mono mix, a hop of 1024; frames more
//   than 60 dB below the loudest frame (silence, the tail) are left out of every measure.
// - `centroidMean` / `centroidSpread`: the mean and the standard deviation over the frames of the
//   spectral centroid (power-weighted mean frequency, Hz).
// - `onsetDensity`: onsets per second of the song's length: peaks of the spectral flux (rise of
//   log power) above its local mean and a floor.
// - `lowShare`, `midShare`, `highShare`: shares of the power below 250 Hz, 250 Hz to 4 kHz, and
//   above 4 kHz; they sum to 1.
// - Deterministic: the same samples give the same features.
#pragma once

#include <string>

#include "content/demo/SongSynth.hpp"

namespace Lumenrun::Demo {

struct SongFeatures {
    double tempo = 0;
    double centroidMean = 0;
    double centroidSpread = 0;
    double onsetDensity = 0;
    double lowShare = 0;
    double midShare = 0;
    double highShare = 0;
};

SongFeatures MeasureFeatures(const RenderedAudio& audio);

// A log-frequency spectrogram as a binary greyscale PGM: one column per 1024 samples, `rows`
// bands from 40 Hz (bottom) to 16 kHz (top), -80 dB black to 0 dB (the loudest band) white.
std::string SpectrogramPgm(const RenderedAudio& audio, int rows = 160);

}  // namespace Lumenrun::Demo
