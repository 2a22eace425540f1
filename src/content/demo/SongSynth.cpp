/*
 * Renders a score to peak-limited stereo audio. RenderScore checks the limits, then adds the
 * notes, as drums or pitched voices, into four shared buses: dry, ducked, delay send and reverb
 * send. The delay and the reverb turn the sends into one wet bus, a curve built from the kicks
 * dips the ducked and wet buses, and the sum is scaled, freed of DC and limited, in that order.
 * Random values come from generators seeded by a note's index, so a render can be repeated, but
 * reordering the notes changes the sound.
 */
#include "content/demo/SongSynth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>

namespace Lumenrun::Demo {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Deterministic white noise.
class Noise {
public:
    // The xorshift in Next can never leave a state of 0, so the added 1 matters for seed 0, the
    // first note: it starts from state 1.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the 32-bit state to -1 to 1. Both ends can occur, because the largest states round
        // up to 2^32 as floats.
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// Topology-preserving state-variable filter.
class Svf {
public:
    // Recomputes the coefficients but leaves the integrator states alone, so the cutoff can move
    // in the middle of a note without a restart. The tangent grows without bound towards half the
    // sample rate, hence the limit at 0.45 of it. Resonance lowers the damping k_: 0.88 gives
    // 0.24, and the cap of 0.95 keeps it at 0.1 or more, as at 0 the filter would ring on for
    // ever.
    void Set(float cutoff, float resonance, float sampleRate) {
        cutoff = std::clamp(cutoff, 20.0f, sampleRate * 0.45f);
        g_ = std::tan(std::numbers::pi_v<float> * cutoff / sampleRate);
        k_ = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.95f);
        a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    }
    // Returns the low-pass output; band and high are kept for the drums.
    float Process(float x) {
        // Both integrators are solved together for the current sample, with a1_ as the solved
        // feedback term, so no one-sample delay sits in the loop. v1 is the band-pass and v2 the
        // low-pass output; ic1_ and ic2_ carry the state to the next call.
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + g_ * a1_ * v3;
        const float v2 = ic2_ + g_ * v1;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        band_ = v1;
        high_ = x - k_ * v1 - v2;
        return v2;
    }
    // Band and High return values of the latest Process call, so Process has to run first for each
    // sample.
    float Band() const { return band_; }
    float High() const { return high_; }

private:
    float g_ = 0, k_ = 2, a1_ = 1, ic1_ = 0, ic2_ = 0, band_ = 0, high_ = 0;
};

// Correction that rounds off a waveform's jump at phase 0 over one step dt on either side. It runs
// from 0 to 1 just before the wrap and from -1 back to 0 just after it. For a saw at phase 0 this
// gives -1 - (-1) = 0, the middle of the jump; without it the jump would alias audibly at high
// pitches.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Fm: a sine carrier phase-modulated by a sine at `fmRatio` times the pitch, the modulation index
// falling from `fmIndex` towards a quarter of it over `fmDecay` seconds. Organ: three sine
// harmonics (drawbars 8', 4', 2 2/3').
enum class Wave { Saw, Pulse, Triangle, Sine, Fm, Organ };

// Times are in seconds, cutoff and envAmount in Hz. PatchFor fills the fields by position, so a
// field inserted or moved here shifts the values of its tables.
struct Patch {
    Wave wave = Wave::Saw;
    float pulseWidth = 0.5f;
    int voices = 1;
    float detuneCents = 0;
    float subLevel = 0;
    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.2f;
    float cutoff = 2000, envAmount = 0, filterDecay = 0.3f, resonance = 0.1f;
    float gain = 0.2f;
    float pan = 0, spread = 0;
    float delaySend = 0, reverbSend = 0;
    float duck = 0;  // depth of the kick's ducking
    float fmRatio = 1, fmIndex = 0, fmDecay = 0.3f;
    float vibratoCents = 0;  // depth of a 5.5 Hz vibrato that fades in over the first 0.3 s
};

// The lists hold 19 values and end at duck, so the fields after it get their defaults on
// assignment. FM and vibrato settings must therefore be set after the list, as case 84 does. A
// program without a case plays the pluck.
Patch PatchFor(uint8_t program) {
    Patch p;
    if (program == 32 || program == 37) program = 38;  // the plain basses play the saw bass
    switch (program) {
        case 80:  // square lead
            p = {Wave::Pulse, 0.5f,  2,    7,     0,     0.01f, 0.3f,  0.6f,  0.25f, 1600,
                 3200,        0.35f, 0.2f, 0.16f, 0.05f, 0.3f,  0.28f, 0.22f, 0.2f};
            break;
        case 81:  // detuned saw lead
            p = {Wave::Saw, 0.5f, 3,     14,    0,    0.01f, 0.25f, 0.65f, 0.3f, 2200,
                 4000,      0.3f, 0.15f, 0.11f, 0.0f, 0.5f,  0.3f,  0.22f, 0.2f};
            break;
        case 82:  // chip pulse
            p = {Wave::Pulse, 0.25f, 1,    0,     0,    0.002f, 0.12f, 0.55f, 0.08f, 7000,
                 0,           0.2f,  0.0f, 0.14f, 0.0f, 0,      0.3f,  0.15f, 0.2f};
            break;
        case 83:  // bell
            p = {Wave::Triangle, 0.5f, 2,     4,      0.3f, 0.003f, 0.6f, 0.25f, 0.5f, 6000, 0,
                 0.3f,           0.0f, 0.26f, -0.05f, 0.4f, 0.35f,  0.3f, 0.15f};
            break;
        case 88:  // warm lead
            p = {Wave::Saw, 0.5f, 2,    9,     0.2f, 0.05f, 0.5f, 0.7f,  0.5f, 1100,
                 1800,      0.5f, 0.2f, 0.15f, 0.0f, 0.4f,  0.3f, 0.35f, 0.2f};
            break;
        case 89:  // pad
            p = {Wave::Saw, 0.5f, 4,    16,     0,    0.35f, 1.0f, 0.8f,  0.7f, 1300,
                 500,       1.5f, 0.1f, 0.075f, 0.0f, 0.9f,  0.0f, 0.45f, 0.5f};
            break;
        case 38:  // bass
            p = {Wave::Saw, 0.5f,  1,     0,     0.7f, 0.004f, 0.25f, 0.65f, 0.06f, 260,
                 1400,      0.14f, 0.35f, 0.28f, 0.0f, 0,      0.0f,  0.0f,  0.6f};
            break;
        case 84:  // FM brass lead: the modulator's index swells with each note
            p = {Wave::Fm, 0.5f, 1,    0,    0,    0.03f, 0.4f, 0.75f, 0.25f, 5000,
                 0,        0.3f, 0.0f, 0.2f, 0.1f, 0.2f,  0.3f, 0.25f, 0.2f};
            p.fmRatio = 1.0f;
            p.fmIndex = 1.6f;
            p.fmDecay = 0.6f;
            p.vibratoCents = 12;
            break;
        case 85:  // flute: a sine with breath of vibrato
            p = {Wave::Sine, 0.5f, 1,    0,     0,     0.06f, 0.3f,  0.85f, 0.3f, 8000,
                 0,          0.3f, 0.0f, 0.26f, -0.1f, 0,     0.35f, 0.4f,  0.1f};
            p.vibratoCents = 18;
            break;
        case 86:  // nasal lead: a narrow pulse through a resonant filter
            p = {Wave::Pulse, 0.12f, 2,    5,     0,    0.004f, 0.2f,  0.6f,  0.15f, 1400,
                 2600,        0.2f,  0.6f, 0.13f, 0.1f, 0.4f,   0.25f, 0.15f, 0.3f};
            break;
        case 90:  // FM electric piano: a bright strike that mellows
            p = {Wave::Fm, 0.5f, 2,    6,     0,    0.002f, 1.4f,  0.15f, 0.4f, 9000,
                 0,        0.3f, 0.0f, 0.16f, 0.0f, 0.7f,   0.15f, 0.3f,  0.3f};
            p.fmRatio = 1.0f;
            p.fmIndex = 2.2f;
            p.fmDecay = 0.5f;
            break;
        case 91:  // organ
            p = {Wave::Organ, 0.5f, 2,    4,     0,    0.008f, 0.2f, 1.0f,  0.08f, 6000,
                 0,           0.3f, 0.0f, 0.07f, 0.0f, 0.8f,   0.0f, 0.25f, 0.4f};
            break;
        case 92:  // glass pad: slow triangles
            p = {Wave::Triangle, 0.5f, 3,     9,    0,    0.8f, 1.5f, 0.9f, 1.2f, 5000, 0,
                 0.3f,           0.0f, 0.12f, 0.0f, 0.9f, 0.0f, 0.6f, 0.3f};
            break;
        case 93:  // strings: detuned saws, brighter than the pad, slower than a lead
            p = {Wave::Saw, 0.5f, 4,     11,    0,    0.45f, 1.0f, 0.85f, 0.6f, 2600,
                 800,       1.0f, 0.05f, 0.06f, 0.0f, 1.0f,  0.0f, 0.5f,  0.4f};
            break;
        case 33:  // sub bass: a sine, nothing above the second harmonic
            p = {Wave::Sine, 0.5f, 1,    0,    0.35f, 0.006f, 0.4f, 0.85f, 0.08f, 400,
                 0,          0.2f, 0.0f, 0.3f, 0.0f,  0,      0.0f, 0.0f,  0.7f};
            break;
        case 34:  // acid bass: a resonant low-pass snapped open by every note
            p = {Wave::Saw, 0.5f,  1,     0,    0.15f, 0.003f, 0.2f,  0.6f, 0.05f, 320,
                 3800,      0.11f, 0.88f, 0.2f, 0.0f,  0,      0.12f, 0.0f, 0.5f};
            break;
        case 35:  // plucked bass: a pulse that decays to nothing
            p = {Wave::Pulse, 0.3f,  1,    0,    0.4f, 0.002f, 0.35f, 0.0f,  0.08f, 450,
                 2200,        0.15f, 0.3f, 0.3f, 0.0f, 0,      0.0f,  0.05f, 0.5f};
            break;
        case 36:  // FM bass: a growl that settles
            p = {Wave::Fm, 0.5f, 1,    0,     0.3f, 0.003f, 0.3f, 0.7f, 0.06f, 2500,
                 0,        0.3f, 0.0f, 0.26f, 0.0f, 0,      0.0f, 0.0f, 0.6f};
            p.fmRatio = 2.0f;
            p.fmIndex = 2.8f;
            p.fmDecay = 0.25f;
            break;
        case 39:  // reese bass: detuned saws beating against each other
            p = {Wave::Saw, 0.5f, 3,    22,    0.5f, 0.01f, 0.4f, 0.8f,  0.1f, 520,
                 500,       0.4f, 0.2f, 0.22f, 0.0f, 0.3f,  0.0f, 0.05f, 0.6f};
            break;
        case 11:  // mallet: an FM strike at four times the pitch, quick to fade
            p = {Wave::Fm, 0.5f, 1,    0,    0,    0.001f, 0.35f, 0.0f, 0.25f, 9000,
                 0,        0.3f, 0.0f, 0.2f, 0.0f, 0,      0.3f,  0.2f, 0.2f};
            p.fmRatio = 4.0f;
            p.fmIndex = 1.2f;
            p.fmDecay = 0.08f;
            break;
        default:  // pluck
            p = {Wave::Pulse, 0.35f, 1,     0,     0,    0.002f, 0.16f, 0.0f,  0.1f, 1200,
                 4200,        0.12f, 0.25f, 0.15f, 0.3f, 0,      0.38f, 0.15f, 0.35f};
            break;
    }
    return p;
}

// Expects a phase from 0 to 1 and the phase step per sample, which sets how wide the jumps are
// smoothed. The triangle has no jumps and the sine forms have no corners, so they need no
// correction.
float Oscillator(Wave wave, float phase, float dt, float pulseWidth) {
    switch (wave) {
        case Wave::Saw:
            return 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        case Wave::Pulse: {
            float v = phase < pulseWidth ? 1.0f : -1.0f;
            v += PolyBlep(phase, dt);
            // Moves the falling edge to phase 0 so that PolyBlep can smooth it as well: with a
            // width of 0.25, phase 0.25 gives 1.0, which wraps to 0.
            float shifted = phase + 1.0f - pulseWidth;
            if (shifted >= 1.0f) shifted -= 1.0f;
            v -= PolyBlep(shifted, dt);
            return v;
        }
        case Wave::Triangle:
            return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        case Wave::Sine:
        case Wave::Fm:  // the voice loop adds the modulation to the phase
            return std::sin(kTwoPi * phase);
        case Wave::Organ:
            return 0.6f * std::sin(kTwoPi * phase) + 0.3f * std::sin(2.0f * kTwoPi * phase) +
                   0.2f * std::sin(3.0f * kTwoPi * phase);
    }
    return 0.0f;
}

// One stereo signal as two arrays of equal length. Add sums into what is there and does not check
// the index, so callers keep it below the frame count.
struct Bus {
    std::vector<float> left, right;
    explicit Bus(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    void Add(std::size_t i, float l, float r) {
        left[i] += l;
        right[i] += r;
    }
};

// The buses all have the render's length. Notes write to dry or ducked, and copies scaled by the
// patch or kit go to the two sends.
struct Mix {
    Bus dry, ducked, delaySend, reverbSend;
    explicit Mix(std::size_t frames) : dry(frames), ducked(frames), delaySend(frames), reverbSend(frames) {}
};

// Constant-power panning: the squares of the gains add up to 1, so a sound keeps its loudness as
// it moves. The centre gives 0.707 on both sides. The clamp matters because a patch's pan and
// spread are added together before the call.
void PanGains(float pan, float& l, float& r) {
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    l = std::cos(angle);
    r = std::sin(angle);
}

// Adds one pitched note to the buses: it sets up the detuned oscillators and the envelope
// coefficients once, then computes each sample from oscillators through filter and envelope to the
// panned output. The note sounds for its length and then for its release.
void RenderVoice(const ScoreNote& note, std::size_t noteIndex, float sampleRate, Mix& mix) {
    const Patch patch = PatchFor(note.program);
    const std::size_t frames = mix.dry.left.size();
    const auto start = static_cast<std::size_t>(note.start * sampleRate);
    const auto gateFrames = static_cast<std::size_t>(std::max(0.0, note.length) * sampleRate);
    // The release falls to 1% after patch.release seconds. Running 1.6 times as long brings it to
    // 0.01^1.6, about 0.06%, so the cut at the end makes no click.
    const auto releaseFrames = static_cast<std::size_t>(patch.release * 1.6f * sampleRate);
    const std::size_t end = std::min(frames, start + gateFrames + releaseFrames);
    // Covers a note that starts past the end of the buffer; one that merely runs over it is cut at
    // the last frame.
    if (start >= end) return;

    // Pitch 69 is 440 Hz and 12 steps are an octave, so pitch 57 gives 220 Hz.
    const float frequency = 440.0f * std::pow(2.0f, (static_cast<float>(note.pitch) - 69.0f) / 12.0f);
    const float velocity = static_cast<float>(note.velocity) / 127.0f;
    Noise noise(static_cast<uint32_t>(noteIndex));

    constexpr int kMaxVoices = 4;
    std::array<float, kMaxVoices> phase{}, step{}, gainL{}, gainR{}, modPhase{};
    const int voices = std::clamp(patch.voices, 1, kMaxVoices);
    for (int v = 0; v < voices; ++v) {
        // Places the oscillators evenly from -1 to 1, which sets both detuning and pan: three give
        // -1, 0 and 1. A single one sits at 0, as the division would otherwise be by zero.
        const float spreadPos = voices == 1 ? 0.0f : (2.0f * v / (voices - 1) - 1.0f);
        const float cents = patch.detuneCents * spreadPos;
        step[v] = frequency * std::pow(2.0f, cents / 1200.0f) / sampleRate;
        // Random start phases keep the detuned oscillators from starting in step, which would
        // sound as a peak at every note start.
        phase[v] = 0.5f * (noise.Next() + 1.0f);
        PanGains(patch.pan + patch.spread * spreadPos, gainL[v], gainR[v]);
    }
    // A stereo pluck alternates sides from note to note.
    float panL = 1, panR = 1;
    // Program 11 passes these tests. Its even notes get gains of about 0.87 left and 0.49 right,
    // its odd notes the reverse, on top of the centre gains set above.
    if (patch.spread == 0 && patch.pan == 0 && note.program < 32) {
        PanGains((noteIndex % 2 == 0) ? -0.35f : 0.35f, panL, panR);
    }
    float subPhase = 0;
    const float subStep = frequency * 0.5f / sampleRate;
    // Oscillators with unrelated phases add in power, so dividing by the square root of their
    // number keeps a four-voice patch about as loud as a single one.
    const float voiceNorm = 1.0f / std::sqrt(static_cast<float>(voices));

    const bool fm = patch.wave == Wave::Fm;
    // The exponential coefficients here take at least one sample as their time, so a time of 0 in
    // a patch does not divide by zero.
    const float fmCoef = std::exp(-1.0f / std::max(1.0f, patch.fmDecay * sampleRate));
    float fmEnv = 1.0f;
    const float vibratoStep = 5.5f / sampleRate;
    // Turns cents into a relative change of frequency: 12 cents give 2^(12/1200) - 1, about 0.7%.
    const float vibratoDepth = std::pow(2.0f, patch.vibratoCents / 1200.0f) - 1.0f;
    float vibratoPhase = 0, pitchScale = 1.0f;

    Svf filter;
    const float attackStep = 1.0f / std::max(1.0f, patch.attack * sampleRate);
    // The time constant is a quarter of patch.decay, so after that many seconds e^-4, about 2%, of
    // the distance to the sustain level is left.
    const float decayCoef = std::exp(-1.0f / std::max(1.0f, patch.decay * sampleRate * 0.25f));
    const float releaseCoef = std::exp(std::log(0.01f) / std::max(1.0f, patch.release * sampleRate));
    const float filterCoef = std::exp(-1.0f / std::max(1.0f, patch.filterDecay * sampleRate * 0.3f));
    float level = 0, filterEnv = 1;
    bool attacking = true;
    // The value of duck picks the bus here; how far that bus dips at a kick is set in RenderScore.
    Bus& target = patch.duck > 0 ? mix.ducked : mix.dry;
    const float gain = patch.gain * velocity;

    for (std::size_t i = start; i < end; ++i) {
        const std::size_t n = i - start;
        // The release multiplies whatever level was reached, so a note let go during its attack
        // fades from there without a jump. An attack of 0.01 s at 44100 Hz takes 441 equal steps.
        if (n < gateFrames) {
            if (attacking) {
                level += attackStep;
                if (level >= 1.0f) {
                    level = 1.0f;
                    attacking = false;
                }
            } else {
                level = patch.sustain + (level - patch.sustain) * decayCoef;
            }
        } else {
            level *= releaseCoef;
        }
        // The filter's tangent and the vibrato's sine are costly, so they are renewed every 16
        // samples, about 0.36 ms at 44100 Hz. The test holds at n = 0 too, which sets the filter
        // before its first sample.
        if ((n & 15) == 0) {
            filter.Set(patch.cutoff + patch.envAmount * filterEnv, patch.resonance, sampleRate);
            if (vibratoDepth > 0) {
                const float fadeIn = std::min(1.0f, static_cast<float>(n) / (0.3f * sampleRate));
                pitchScale = 1.0f + vibratoDepth * fadeIn * std::sin(kTwoPi * vibratoPhase);
            }
        }
        filterEnv *= filterCoef;
        vibratoPhase += vibratoStep;
        if (vibratoPhase >= 1.0f) vibratoPhase -= 1.0f;
        const float index = fm ? patch.fmIndex * (0.25f + 0.75f * fmEnv) : 0.0f;
        fmEnv *= fmCoef;

        float l = 0, r = 0;
        for (int v = 0; v < voices; ++v) {
            float at = phase[v];
            if (fm) {
                // The index is in radians, and dividing by 2 pi turns it into cycles like the
                // phase. The offset can be negative or exceed a cycle, so floor does the wrapping
                // where one subtraction would not do.
                at += index * std::sin(kTwoPi * modPhase[v]) / kTwoPi;
                at -= std::floor(at);
                modPhase[v] += step[v] * pitchScale * patch.fmRatio;
                // At a ratio of 4 the highest pitch, 12.5 kHz, steps the modulator by 1.14 cycles
                // a sample at 44100 Hz, so this phase needs floor too.
                modPhase[v] -= std::floor(modPhase[v]);
            }
            const float s = Oscillator(patch.wave, at, step[v], patch.pulseWidth);
            phase[v] += step[v] * pitchScale;
            if (phase[v] >= 1.0f) phase[v] -= 1.0f;
            l += s * gainL[v];
            r += s * gainR[v];
        }
        float sub = 0;
        if (patch.subLevel > 0) {
            // A sine one octave below the note. It joins after the filter, so a low cutoff or a
            // sweep does not thin it out.
            sub = patch.subLevel * std::sin(kTwoPi * subPhase);
            subPhase += subStep;
            if (subPhase >= 1.0f) subPhase -= 1.0f;
        }
        // One filter on the mid signal keeps the cost down; the side passes unfiltered but quieter.
        const float mid = filter.Process(0.5f * (l + r) * voiceNorm) + sub;
        // Half the difference is the side signal; the last 0.5 is the extra cut that makes up for
        // its missing filter.
        const float side = 0.5f * (l - r) * voiceNorm * 0.5f;
        const float a = level * gain;
        const float outL = (mid + side) * a * panL;
        const float outR = (mid - side) * a * panR;
        // The sends take the signal after envelope and pan, so echoes and reverb follow the note's
        // shape and place.
        target.Add(i, outL, outR);
        if (patch.delaySend > 0) mix.delaySend.Add(i, outL * patch.delaySend, outR * patch.delaySend);
        if (patch.reverbSend > 0) mix.reverbSend.Add(i, outL * patch.reverbSend, outR * patch.reverbSend);
    }
}

// Adds one drum hit, built from a gliding sine and filtered noise. The pitch selects the sound,
// and a pitch without a case is silent. The hit lasts kit.seconds whatever the note's length,
// unless the buffer ends first.
void RenderDrum(const ScoreNote& note, std::size_t noteIndex, float sampleRate, Mix& mix) {
    struct Kit {
        // The tone glides from tone0 to tone1 in Hz with a time constant of sweep seconds. Kits
        // without a tone still need a sweep above 0, as it is a divisor below; they use 1.
        float seconds, decay, tone0, tone1, sweep, toneLevel, noiseLevel, noiseCutoff, pan, reverb;
        int noiseMode;  // 0 low-pass, 1 band-pass, 2 high-pass
    };
    Kit kit{};
    switch (note.pitch) {
        case 36:
            kit = {0.45f, 0.28f, 160, 45, 0.04f, 1.0f, 0.08f, 3000, 0, 0, 0};
            break;
        case 38:
        case 40:
            kit = {0.3f, 0.13f, 200, 170, 0.03f, 0.45f, 0.7f, 2200, 0.05f, 0.25f, 1};
            break;
        case 39:
            kit = {0.35f, 0.16f, 0, 0, 1, 0, 0.9f, 1300, -0.05f, 0.3f, 1};
            break;
        case 42:
            kit = {0.08f, 0.03f, 0, 0, 1, 0, 0.45f, 7500, 0.25f, 0, 2};
            break;
        case 46:
            kit = {0.4f, 0.16f, 0, 0, 1, 0, 0.4f, 7000, 0.25f, 0.1f, 2};
            break;
        case 49:
            kit = {2.0f, 0.9f, 0, 0, 1, 0, 0.45f, 5000, -0.2f, 0.3f, 2};
            break;
        case 45:
            kit = {0.4f, 0.2f, 230, 120, 0.08f, 0.8f, 0.1f, 2000, -0.15f, 0.15f, 0};
            break;
        case 35:  // a long, low boom that glides down (the trap kick)
            kit = {1.3f, 0.9f, 130, 46, 0.05f, 1.15f, 0.04f, 2000, 0, 0, 0};
            break;
        case 37:  // rim shot
            kit = {0.07f, 0.025f, 820, 760, 0.02f, 0.5f, 0.6f, 3800, 0.1f, 0.2f, 1};
            break;
        case 44:  // tight hat, for rolls
            kit = {0.045f, 0.015f, 0, 0, 1, 0, 0.4f, 9500, 0.3f, 0, 2};
            break;
        case 51:  // ride
            kit = {1.2f, 0.45f, 0, 0, 1, 0, 0.28f, 6500, -0.3f, 0.15f, 2};
            break;
        case 70:  // shaker
            kit = {0.09f, 0.04f, 0, 0, 1, 0, 0.5f, 5500, -0.35f, 0.05f, 1};
            break;
        default:
            return;
    }
    const std::size_t frames = mix.dry.left.size();
    const auto start = static_cast<std::size_t>(note.start * sampleRate);
    const std::size_t end = std::min(frames, start + static_cast<std::size_t>(kit.seconds * sampleRate));
    // The exponent makes soft hits softer than in RenderVoice: velocity 64 gives 0.44 here and
    // 0.50 there.
    const float velocity = std::pow(static_cast<float>(note.velocity) / 127.0f, 1.2f);
    float panL = 1, panR = 1;
    PanGains(kit.pan, panL, panR);
    // Mixing index and pitch into the seed gives hits struck at the same time different noise, so
    // they do not add up as copies.
    Noise noise(static_cast<uint32_t>(noteIndex) * 7919u + note.pitch);
    Svf filter;
    filter.Set(kit.noiseCutoff, note.pitch == 39 ? 0.5f : 0.2f, sampleRate);
    float phase = 0;
    // The time constant is half of kit.decay, so after decay seconds the level is at e^-2, about
    // 14%.
    const float ampCoef = std::exp(-1.0f / (kit.decay * sampleRate * 0.5f));
    const float sweepCoef = std::exp(-1.0f / (kit.sweep * sampleRate));
    float amp = 1, sweep = 1;
    const float gain = 0.55f * velocity;
    for (std::size_t i = start; i < end; ++i) {
        const float t = static_cast<float>(i - start) / sampleRate;
        float s = 0;
        if (kit.toneLevel > 0) {
            // The kick on pitch 36 starts at 160 Hz; after its sweep of 0.04 s it is at 45 + 115 x
            // 0.37, about 87 Hz.
            const float f = kit.tone1 + (kit.tone0 - kit.tone1) * sweep;
            phase += f / sampleRate;
            if (phase >= 1.0f) phase -= 1.0f;
            s += kit.toneLevel * std::sin(kTwoPi * phase);
        }
        // Process runs in each mode, because it advances the filter that Band and High read.
        float n = filter.Process(noise.Next());
        if (kit.noiseMode == 1) n = filter.Band() * 1.5f;
        if (kit.noiseMode == 2) n = filter.High();
        float noiseAmp = amp;
        if (note.pitch == 39) {
            // a clap: three quick bursts before the body
            const float burst = std::fmod(t, 0.011f) < 0.004f ? 1.0f : 0.3f;
            // The bursts repeat every 11 ms, loud for 4 ms and at 0.3 in between, so three fit
            // into 33 ms.
            noiseAmp = t < 0.033f ? burst : amp;
        }
        if ((note.pitch == 36 || note.pitch == 35) && t < 0.004f) s += 0.5f * noise.Next();  // the beater
        // The noise is scaled by amp here and again with the tone below, so outside the clap's
        // bursts it fades as amp squared and dies away before the tone.
        s += kit.noiseLevel * n * noiseAmp;
        const float out = s * amp * gain;
        // Drums go to the dry bus, so the kick does not duck itself. The reverb send is the same
        // on both sides, without the pan.
        mix.dry.Add(i, out * panL, out * panR);
        if (kit.reverb > 0) mix.reverbSend.Add(i, out * kit.reverb, out * kit.reverb);
        amp *= ampCoef;
        sweep *= sweepCoef;
    }
}

// The ducking gain: dips at every kick and recovers over a sixteenth or so.
std::vector<float> DuckEnvelope(const Score& score, std::size_t frames, float sampleRate) {
    std::vector<float> env(frames, 0.0f);
    // The dip recovers with a time constant of 0.09 s: that long after a kick, 37% of it is left.
    const float recover = std::exp(-1.0f / (0.09f * sampleRate));
    std::vector<std::size_t> kicks;
    for (const auto& note : score.notes) {
        if (note.channel == Score::kDrumChannel && (note.pitch == 36 || note.pitch == 35)) {
            kicks.push_back(static_cast<std::size_t>(note.start * sampleRate));
        }
    }
    // k moves forward only, so the kicks must be in time order; they are because the score's notes
    // are sorted by start.
    std::size_t k = 0;
    float depth = 0;
    const auto attack = std::max<std::size_t>(1, static_cast<std::size_t>(0.004f * sampleRate));
    for (std::size_t i = 0; i < frames; ++i) {
        while (k < kicks.size() && kicks[k] < i) ++k;
        // Passed kicks have been skipped, so the unsigned difference below cannot wrap. With a
        // ramp of 176 frames and a kick at frame 1000, the ramp gives 0 at frame 824, 0.5 at 912
        // and 1 at the kick; max keeps a deeper dip left by the kick before.
        if (k < kicks.size() && kicks[k] <= i + attack) {
            // ramp down just before the kick so the dip does not click
            depth = std::max(depth, 1.0f - static_cast<float>(kicks[k] - i) / static_cast<float>(attack));
        }
        env[i] = depth;
        depth *= recover;
    }
    return env;
}

// Echoes that alternate between the sides. The send enters the left line as mono, and each line
// feeds the other, so echoes come out left after one delay, right after two and left after three.
// The 0.35 smoothing dulls each repeat a little more.
void PingPongDelay(const Bus& send, Bus& out, std::size_t delayFrames, float feedback) {
    // A length of 0 would leave no slot to read or write in the two buffers.
    if (delayFrames == 0) return;
    std::vector<float> bufL(delayFrames, 0.0f), bufR(delayFrames, 0.0f);
    float dampL = 0, dampR = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < send.left.size(); ++i) {
        // Reading a slot before it is overwritten makes the delay exactly delayFrames long.
        const float yl = bufL[pos], yr = bufR[pos];
        dampL += 0.35f * (yl - dampL);
        dampR += 0.35f * (yr - dampR);
        bufL[pos] = 0.5f * (send.left[i] + send.right[i]) + feedback * dampR;
        bufR[pos] = feedback * dampL;
        out.Add(i, yl, yr);
        if (++pos == delayFrames) pos = 0;
    }
}

// A delay line that feeds its smoothed output back into itself. The smoothing makes high
// frequencies die away sooner, and a feedback below 1 makes the loop fade. The size must be at
// least 1.
class Comb {
public:
    explicit Comb(std::size_t size) : buf_(size, 0.0f) {}
    float Process(float x, float feedback, float damp) {
        const float y = buf_[pos_];
        store_ = y * (1.0f - damp) + store_ * damp;
        buf_[pos_] = x + store_ * feedback;
        if (++pos_ == buf_.size()) pos_ = 0;
        return y;
    }

private:
    std::vector<float> buf_;
    std::size_t pos_ = 0;
    float store_ = 0;
};

// A short delay loop that subtracts its input from its delayed output. Run in series after the
// combs, it breaks their separate echoes into a denser tail.
class Allpass {
public:
    explicit Allpass(std::size_t size) : buf_(size, 0.0f) {}
    float Process(float x) {
        const float b = buf_[pos_];
        buf_[pos_] = x + b * 0.5f;
        if (++pos_ == buf_.size()) pos_ = 0;
        return b - x;
    }

private:
    std::vector<float> buf_;
    std::size_t pos_ = 0;
};

void Reverb(const Bus& send, Bus& out, float sampleRate) {
    const float scale = sampleRate / 44100.0f;
    // The lengths below are in samples at 44100 Hz and are scaled to keep their duration: at 48000
    // Hz, 1116 becomes 1215. The added 1 also rules out an empty buffer.
    auto sized = [scale](int n) { return static_cast<std::size_t>(static_cast<float>(n) * scale) + 1; };
    constexpr std::array<int, 4> kCombs{1116, 1188, 1277, 1356};
    constexpr std::array<int, 2> kAllpasses{556, 441};
    // Both sides get the same mono input; the slightly longer lines on the right make the two
    // tails differ, which gives the reverb its width.
    constexpr int kStereoSpread = 23;
    std::vector<Comb> combL, combR;
    std::vector<Allpass> apL, apR;
    for (int n : kCombs) {
        combL.emplace_back(sized(n));
        combR.emplace_back(sized(n + kStereoSpread));
    }
    for (int n : kAllpasses) {
        apL.emplace_back(sized(n));
        apR.emplace_back(sized(n + kStereoSpread));
    }
    for (std::size_t i = 0; i < send.left.size(); ++i) {
        // The small input gain offsets the build-up in the combs: for a steady input one settles
        // at 1 / (1 - 0.83), about 5.9 times the input, and the four together at about 23.5.
        const float in = 0.5f * (send.left[i] + send.right[i]) * 0.03f;
        float l = 0, r = 0;
        for (std::size_t c = 0; c < combL.size(); ++c) {
            l += combL[c].Process(in, 0.83f, 0.3f);
            r += combR[c].Process(in, 0.83f, 0.3f);
        }
        for (std::size_t a = 0; a < apL.size(); ++a) {
            l = apL[a].Process(l);
            r = apR[a].Process(r);
        }
        out.Add(i, l, r);
    }
}

// One-pole high-pass at about 20 Hz: the pulse waves' offset would waste the limiter's headroom.
void RemoveDc(std::vector<float>& interleaved, float sampleRate) {
    // About 0.997 at 44100 Hz. The offset to be removed can be large: a pulse of width 0.25
    // averages 0.25 - 0.75 = -0.5.
    const float pole = 1.0f - kTwoPi * 20.0f / sampleRate;
    for (int c = 0; c < 2; ++c) {
        // The filter's memory starts again for each channel; carried over, the end of the left
        // channel would leak into the start of the right.
        float previousIn = 0, previousOut = 0;
        for (std::size_t i = static_cast<std::size_t>(c); i < interleaved.size(); i += 2) {
            const float x = interleaved[i];
            previousOut = x - previousIn + pole * previousOut;
            previousIn = x;
            interleaved[i] = previousOut;
        }
    }
}

// Look-ahead peak limiter on interleaved stereo: the gain reaches each peak's need before the
// peak arrives (sliding minimum over the look-ahead, then a moving average of the same length),
// and recovers with a smooth release.
void Limit(std::vector<float>& interleaved, float ceiling, float sampleRate) {
    const std::size_t frames = interleaved.size() / 2;
    const auto lookahead = std::max<std::size_t>(1, static_cast<std::size_t>(0.005f * sampleRate));
    std::vector<float> need(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(interleaved[2 * i]), std::fabs(interleaved[2 * i + 1]));
        // The louder channel decides for both, so limiting does not shift the stereo image. A peak
        // of 1.8 under a ceiling of 0.9 needs a gain of 0.5.
        need[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // Sliding minimum of need over [i, i + lookahead].
    std::vector<float> held(frames);
    // Holds frame indices whose needs rise from front to back, so the front is the minimum. Each
    // index enters and leaves at most once, which keeps the search linear whatever the look-ahead.
    std::deque<std::size_t> window;
    std::size_t next = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        while (next < frames && next <= i + lookahead) {
            while (!window.empty() && need[window.back()] >= need[next]) window.pop_back();
            window.push_back(next++);
        }
        while (window.front() < i) window.pop_front();
        // The window cannot be empty here: frame i has been pushed, and it could be displaced only
        // by a later frame with an equal or lower need.
        held[i] = need[window.front()];
    }
    // Moving average of the past `lookahead` held values: at a peak every value averaged is at or
    // below the peak's need.
    const float releaseCoef = std::exp(-1.0f / (0.08f * sampleRate));
    // A double, because a running sum that is added to and subtracted from for a whole song would
    // drift in single precision.
    double sum = 0;
    float gain = 1.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += held[i];
        if (i >= lookahead) sum -= held[i - lookahead];
        const std::size_t count = std::min(i + 1, lookahead);
        const float smooth = std::min(static_cast<float>(sum / static_cast<double>(count)), held[i]);
        // The gain follows a fall at once, since the average already ramps down over the
        // look-ahead of 5 ms, and rises with a time constant of 0.08 s so that it does not pump.
        gain = smooth < gain ? smooth : smooth + (gain - smooth) * releaseCoef;
        for (int c = 0; c < 2; ++c) {
            float& s = interleaved[2 * i + c];
            // The clamp guarantees the ceiling where rounding in the average would let a sample
            // slip slightly over it.
            s = std::clamp(s * gain, -ceiling, ceiling);
        }
    }
}

}  // namespace

RenderedAudio RenderScore(const Score& score, const RenderOptions& options) {
    const double total = score.seconds + options.tailSeconds;
    // The limits are tested before the buses are allocated, so an overlong score fails without
    // taking the memory. The negated comparison also rejects NaN.
    if (!(total <= kMaxRenderSeconds))
        throw RenderLimitError("the song lasts " + std::to_string(static_cast<int64_t>(total)) +
                               " s, at most " + std::to_string(static_cast<int>(kMaxRenderSeconds)) +
                               " s are rendered");
    if (score.notes.size() > kMaxRenderNotes)
        throw RenderLimitError("the song has " + std::to_string(score.notes.size()) + " notes, at most " +
                               std::to_string(kMaxRenderNotes) + " are rendered");
    // Rendering time grows with the notes' summed length, which neither limit above bounds
    // tightly: 1000 notes of 60 s can overlap within one minute and still sound for 60000 s.
    double sounding = 0;
    for (const ScoreNote& note : score.notes) sounding += note.length;
    if (!(sounding <= kMaxRenderVoiceSeconds))
        throw RenderLimitError("the song's notes sound for " +
                               std::to_string(static_cast<int64_t>(sounding)) + " s in all, at most " +
                               std::to_string(static_cast<int>(kMaxRenderVoiceSeconds)) + " s are rendered");
    const auto sampleRate = static_cast<float>(options.sampleRate);
    const auto frames = static_cast<std::size_t>((score.seconds + options.tailSeconds) * options.sampleRate);
    Mix mix(frames);
    // The index seeds a note's noise and start phases and picks the side of alternating notes, so
    // inserting a note changes the details of later ones.
    for (std::size_t i = 0; i < score.notes.size(); ++i) {
        const ScoreNote& note = score.notes[i];
        if (note.channel == Score::kDrumChannel) {
            RenderDrum(note, i, sampleRate, mix);
        } else {
            RenderVoice(note, i, sampleRate, mix);
        }
    }

    Bus wet(frames);
    const double beat = 60.0 / std::max(1.0, score.bpm);
    // Three quarters of a beat: at 120 beats a minute a beat is 0.5 s and the delay 0.375 s. The
    // lower limit of 1 on the tempo prevents a division by zero and keeps the buffers at 45 s or
    // less.
    PingPongDelay(mix.delaySend, wet, static_cast<std::size_t>(0.75 * beat * options.sampleRate), 0.38f);
    Reverb(mix.reverbSend, wet, sampleRate);

    const std::vector<float> duck = DuckEnvelope(score, frames, sampleRate);
    RenderedAudio audio;
    audio.sampleRate = options.sampleRate;
    audio.samples.resize(frames * 2);
    constexpr float kMaster = 1.4f;
    for (std::size_t i = 0; i < frames; ++i) {
        // At a kick duck is 1, so the ducked bus drops to 0.45. The wet bus dips less, to 0.6 +
        // 0.4 x 0.45 = 0.78, and the dry bus stays as it is.
        const float duckGain = 1.0f - 0.55f * duck[i];
        const float l =
            mix.dry.left[i] + mix.ducked.left[i] * duckGain + wet.left[i] * (0.6f + 0.4f * duckGain);
        const float r =
            mix.dry.right[i] + mix.ducked.right[i] * duckGain + wet.right[i] * (0.6f + 0.4f * duckGain);
        audio.samples[2 * i] = kMaster * l;
        audio.samples[2 * i + 1] = kMaster * r;
    }
    // DC removal must come before the limiter: it shifts the waveform, so run afterwards it could
    // push peaks over the ceiling again.
    RemoveDc(audio.samples, sampleRate);
    Limit(audio.samples, options.ceiling, sampleRate);
    return audio;
}

// Peak and RMS over both channels of a time range. The range is clamped to the audio, and an end
// before the start gives an empty range, which leaves the stats at their defaults.
LevelStats MeasureLevels(const RenderedAudio& audio, double fromSeconds, double toSeconds) {
    LevelStats stats;
    const int64_t frames = audio.Frames();
    const auto from = std::clamp<int64_t>(static_cast<int64_t>(fromSeconds * audio.sampleRate), 0, frames);
    const auto to = std::clamp<int64_t>(static_cast<int64_t>(toSeconds * audio.sampleRate), from, frames);
    double sum = 0;
    for (int64_t i = 2 * from; i < 2 * to; ++i) {
        const float s = audio.samples[static_cast<std::size_t>(i)];
        stats.peak = std::max(stats.peak, std::fabs(s));
        sum += static_cast<double>(s) * s;
    }
    // The divisor counts samples, two per frame, to match the loop; the test avoids dividing by
    // zero on an empty range.
    if (to > from) stats.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(2 * (to - from))));
    return stats;
}

}  // namespace Lumenrun::Demo
