#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/SignalBus.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/QuietStandardError.hpp"
#include "usertracks/BPMDetector.hpp"

namespace Glowdash::Tool {

void RegisterBpmCommands(CLI::App& app) {
    auto file = std::make_shared<std::string>();
    auto* bpm = app.add_subcommand("bpm", "detect a music file's tempo as the game does when it is imported");
    bpm->add_option("FILE", *file, "mp3, ogg or wav file")->required();
    bpm->callback([file] {
        std::string failure;
        nlohmann::ordered_json out;
        try {
            QuietStandardError quiet;
            // Streamed: only the analysed second half is decoded.
            auto clip = Engine::AudioClip::Open(*file, Engine::AudioInput::File(*file),
                                                Engine::AudioClipLoadType::Streaming);
            Engine::SignalBus signals;
            const double raw = Lumenrun::BPMDetector::DetectBPM(*clip, false, signals);
            out["raw"] = raw;
            out["bpm"] = Lumenrun::BPMDetector::FoldTempo(raw);
        } catch (const Engine::AudioError& e) {
            failure = e.what();
        }
        if (!failure.empty()) Fail(failure);
        std::cout << Dump(out) << '\n';
    });
}

}  // namespace Glowdash::Tool
