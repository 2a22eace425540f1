/*
 * Measures one music file twice, through a streamed clip for the tempo and through a decoder for
 * the beat grid, then prints either a JSON summary or bare beat times. The option values sit in
 * shared pointers copied into the callback, because parsing happens after the registering function
 * has returned. An audio error leaves the measuring block as text and ends the command before
 * anything is printed.
 */
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/SignalBus.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/QuietStandardError.hpp"
#include "usertracks/BPMDetector.hpp"
#include "usertracks/BeatTracker.hpp"

namespace Glowdash::Tool {

namespace {

// Seconds to the millisecond.
double Seconds(double t) {
    // Scales up, rounds and scales back: 1.23456 becomes 1235, then 1.235.
    return std::round(t * 1000) / 1000;
}

}  // namespace

void RegisterBpmCommands(CLI::App& app) {
    auto file = std::make_shared<std::string>();
    auto allBeats = std::make_shared<bool>(false);
    auto* bpm = app.add_subcommand("bpm", "detect a music file's tempo as the game does when it is imported");
    bpm->add_option("FILE", *file, "mp3, ogg or wav file")->required();
    bpm->add_flag("--beats", *allBeats, "print every beat time (seconds), one a line");
    bpm->callback([file, allBeats] {
        std::string failure;
        nlohmann::ordered_json out;
        Lumenrun::BeatGrid grid;
        try {
            // Its scope is the try block, so it is destroyed before Fail or any of the printing
            // below.
            QuietStandardError quiet;
            // Streamed: only the analysed second half is decoded.
            auto clip = Engine::AudioClip::Open(*file, Engine::AudioInput::File(*file),
                                                Engine::AudioClipLoadType::Streaming);
            Engine::SignalBus signals;
            const double raw = Lumenrun::BPMDetector::DetectBPM(*clip, false, signals);
            out["raw"] = raw;
            out["bpm"] = Lumenrun::BPMDetector::FoldTempo(raw);
            Engine::AudioDecoder decoder(Engine::AudioInput::File(*file));
            grid = Lumenrun::BeatTracker::Analyse(decoder);
        } catch (const Engine::AudioError& e) {
            failure = e.what();
        }
        if (!failure.empty()) Fail(failure);
        if (*allBeats) {
            // The JSON filled in so far is dropped here, so standard output holds numbers only.
            for (double t : grid.beats) std::cout << Seconds(t) << '\n';
            return;
        }
        out["tempo"] = std::round(grid.tempo * 1000) / 1000;
        out["firstBeat"] = Seconds(grid.firstBeat);
        out["confidence"] = std::round(grid.confidence * 1000) / 1000;
        nlohmann::ordered_json first = nlohmann::ordered_json::array();
        // At most 16 beats are shown; a shorter grid is printed whole and an empty one gives an
        // empty array.
        for (size_t i = 0; i < grid.beats.size() && i < 16; ++i) first.push_back(Seconds(grid.beats[i]));
        out["beats"] = first;
        std::cout << Dump(out) << '\n';
    });
}

}  // namespace Glowdash::Tool
