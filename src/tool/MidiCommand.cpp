/*
 * Parses a content file, decrypting it first when asked, and prints its header and a summary of
 * each track as JSON. Reading and key handling are shared with the other content subcommands, so
 * only the conversion to JSON is done here. A parse failure ends in the common MIDI load message.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "content/BinaryContentFile.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"

namespace Glowdash::Tool {
namespace {

using namespace Kelmora::Synth::BinaryContent;

// Absent text becomes null instead of a missing key, so each track has the same set of fields.
nlohmann::json OptionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::ordered_json Dump(const BinaryContentFile& file) {
    nlohmann::ordered_json out;
    out["format"] = static_cast<int32_t>(file.MidiHeader().MidiFormat);
    out["trackCount"] = file.tracks.size();
    out["division"] = file.MidiHeader().deltaTicksPerQuarterNote;
    out["timeFormat"] = std::string(MidiTimeFormatName(file.MidiHeader().TimeFormat));
    out["tracks"] = nlohmann::ordered_json::array();
    for (const auto& track : file.tracks) {
        nlohmann::ordered_json t;
        t["notesPlayed"] = track.notesPlayed;
        t["programs"] = track.programs;
        t["drumPrograms"] = track.drumPrograms;
        t["trackName"] = OptionalText(track.trackName);
        t["lyricText"] = OptionalText(track.lyricText);
        t["markerText"] = OptionalText(track.markerText);
        // Only the number of events is given, which keeps the output short for long tracks.
        t["eventCount"] = track.midiEvents.size();
        out["tracks"].push_back(std::move(t));
    }
    return out;
}

}  // namespace

void RegisterMidiCommands(CLI::App& app) {
    auto* midi = app.add_subcommand("midi", "content files as parsed");
    midi->require_subcommand(1);

    struct DumpOptions {
        std::string file;
        bool encrypted = false;
        ContentKeyOptions key;
    };
    auto options = std::make_shared<DumpOptions>();
    auto* dump = midi->add_subcommand("dump", "print a content file's header and tracks as JSON");
    dump->add_option("FILE", options->file, "content file")->required();
    dump->add_flag("--encrypted", options->encrypted, "the file is encrypted");
    options->key.AddTo(*dump);
    dump->callback([options] {
        const auto bytes = ReadContentFile(options->file, options->encrypted, options->key);
        try {
            // Parsing happens in this constructor, so it has to stay inside the try block for a
            // malformed file to be reported.
            const BinaryContentFile file(bytes);
            // Text in a MIDI file need not be UTF-8. The replace handler substitutes bad bytes,
            // where the default would throw an error this block does not catch.
            std::cout << Dump(file).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        } catch (const MidiLoadError& e) {
            FailMidiLoad(e.InnerMessage());
        }
    });
}

}  // namespace Glowdash::Tool
