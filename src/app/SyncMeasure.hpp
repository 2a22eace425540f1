// End-to-end sync measurement: how far apart the hero's landings and the heard notes are.
//
// A headless run of the real play scene on the virtual audio device, stepped with fixed frame
// times (simulated time: a minute of song costs a few seconds of CPU), with the bot landing every
// tile. The song's audio carries a click on channel 0 at every note of its map: the click track
// ("click": clicks on both channels, a note every half second) or a demo song of the catalogue
// (its music on channel 1, the clicks on channel 0), so the clicks go through the same player,
// pitch group and mixer as the music. The run records the mixed output (the samples the device
// plays, stamped with device time) and every tile of a note the hero lands on (orbs and hoops are
// flown through; the start tile of each pass has no note).
//
// Offline, the click onsets are found in the recording, and each landing is paired with the
// nearest onset. A landing's time is when the game's clock put the hero on the block: between the
// frame before and the frame of the landing, where the song distance crossed the block's, in
// device time (so a frame's quantisation is not counted, but any lag or lead of the clock is).
// The error is landing minus heard onset, in milliseconds (positive: the hero lands late).
//
// Figures are kept per phase: the first pass at rate 1, later passes at the raised rate (a
// "loops" run), and after a second chance (a miss at `missAt`, answered with continue).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Glowdash::App {

struct SyncOptions {
    // "click" or the id of a catalogue song of the built-in assets.
    std::string song = "click";
    double fps = 60;
    // Additional passes of the level (each one faster).
    int loops = 0;
    // Miss once past this fraction of the level, then take the second chance.
    std::optional<float> missAt;
    // The player's audio offset preference.
    int audioOffsetMs = 0;
    // The song cut to this many seconds (0: whole).
    double maxSeconds = 0;
};

struct SyncFigures {
    int landings = 0;
    int unpaired = 0;   // landings with no onset within 60 ms
    double meanMs = 0;  // mean |error|
    double p95Ms = 0;
    double maxMs = 0;
    double biasMs = 0;  // mean signed error
};

struct SyncLanding {
    double landing = 0;  // device seconds
    double onset = 0;    // device seconds of the paired onset (when paired)
    bool paired = false;
    int pass = 0;
    bool afterSecondChance = false;
    double frame = 0;  // device seconds of the frame the landing was judged on
    float blockZ = 0;
    double errorMs() const { return (landing - onset) * 1000.0; }
};

struct SyncReport {
    std::string song;
    double fps = 0;
    SyncFigures rateOne, raised, afterSecondChance, all;
    // Mean |frame time - onset| of the frames the landings were judged on, for comparison.
    double frameMeanMs = 0;
    int onsets = 0;
    std::vector<SyncLanding> landings;
    std::string error;  // empty when the run went through
};

SyncReport MeasureSync(const SyncOptions& options);

// Mean, 95th percentile and max of |error| (and the signed mean) of the paired landings.
SyncFigures Summarise(const std::vector<SyncLanding>& landings);

}  // namespace Glowdash::App
