/*
 * Adds the "audio info" command, which opens a file with the engine's decoder and prints its
 * format and length as JSON, or ends through Fail with the decoder's message.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioDecoder.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/QuietStandardError.hpp"

namespace Glowdash::Tool {

void RegisterAudioCommands(CLI::App& app) {
    auto* audio = app.add_subcommand("audio", "audio files as the engine decodes them");
    audio->require_subcommand(1);

    struct InfoOptions {
        std::string file;
        bool decode = false;
    };
    // Shared because the parser fills the fields and runs the callback after this function has
    // returned; the callback's copy keeps them alive.
    auto options = std::make_shared<InfoOptions>();
    auto* info = audio->add_subcommand("info", "print an audio file's format and length as JSON");
    info->add_option("FILE", options->file, "mp3, ogg or wav file")->required();
    info->add_flag("--decode", options->decode, "decode the whole file first (frames counted, not declared)");
    info->callback([options] {
        std::string failure;
        nlohmann::ordered_json out;
        try {
            // Lasts only for the try block. The failure text is carried out and reported
            // afterwards, when this object is gone.
            QuietStandardError quiet;
            Engine::AudioDecoder decoder(Engine::AudioInput::File(options->file));
            int64_t frames = decoder.Frames();
            // The decoded size counts the samples of all channels together: 88200 samples in 2
            // channels are 44100 frames.
            if (options->decode)
                frames = static_cast<int64_t>(decoder.DecodeAll().size()) / decoder.Channels();
            out["channels"] = decoder.Channels();
            out["sampleRate"] = decoder.SampleRate();
            out["frames"] = frames;
            out["seconds"] = static_cast<double>(frames) / decoder.SampleRate();
        } catch (const Engine::AudioError& e) {
            failure = e.what();
        }
        if (!failure.empty()) Fail(failure);
        std::cout << Dump(out) << '\n';
    });
}

}  // namespace Glowdash::Tool
