/*
 * Adds `render` and `map` to the `content` command group. `render` turns a MIDI file into a score,
 * synthesizes it, writes the audio through a temporary file and then measures the same samples for
 * its JSON report. `map` turns a MIDI file into chart notes, writes them as CSV and reports how
 * many there are of each kind. Both fail on a song without notes before they write anything.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "content/BinaryContentFile.hpp"
#include "content/demo/SongChart.hpp"
#include "content/demo/SongFeatures.hpp"
#include "content/demo/SongScore.hpp"
#include "content/demo/SongSynth.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"
#include "tool/Output.hpp"

namespace Glowdash::Tool {
namespace {

namespace fs = std::filesystem;
using Kelmora::Synth::BinaryContent::MidiLoadError;

// Goes by the extension alone and ignores case, so `Song.OGG` gives Ogg. A path without an
// extension fails like an unknown one.
Engine::AudioFileFormat FormatOf(const fs::path& out) {
    std::string ext = out.extension().string();
    // The parameter is an unsigned char because `std::tolower` is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".ogg") return Engine::AudioFileFormat::Ogg;
    if (ext == ".wav") return Engine::AudioFileFormat::Wav;
    if (ext == ".mp3") return Engine::AudioFileFormat::Mp3;
    Fail("unknown audio format of " + out.string() + " (use .ogg, .mp3 or .wav)");
}

// The file is written next to its final place and renamed over it, so an interrupted build never
// leaves a half-written song behind.
void WriteAudioAtomic(const fs::path& out, Engine::AudioFileFormat format,
                      const Lumenrun::Demo::RenderedAudio& audio) {
    // An error is not reported here; the write below needs the folder and fails with a message if
    // it is absent.
    if (out.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
    }
    // Held to the end of the function, so it covers the rename as well as the encoding.
    const auto lock = LockOutputFolder(out);
    // `song.ogg` becomes `song.ogg.part.ogg`: the temporary file sits in the same folder and still
    // ends in the real extension.
    fs::path temporary = out;
    temporary += ".part" + out.extension().string();
    try {
        // Resolved before the audio is written, so a throw here comes before any encoding.
        const fs::path target = Engine::FileSystem::ReplaceableTarget(out);
        Engine::WriteAudioFile(temporary.string(), format, 2, audio.sampleRate, audio.samples);
        fs::rename(temporary, target);
    } catch (const std::exception& e) {
        // The overload with an error code does not throw, so a temporary file that is absent or
        // cannot be removed does not hide the error being reported.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Fail(std::string("cannot write ") + out.string() + ": " + e.what());
    }
}

void RegisterRender(CLI::App& content) {
    struct Options {
        std::string midi, out, spectrogram;
        // The default comes from `RenderOptions`, but the help text below spells out 2.5 by hand;
        // the two have to be changed together.
        double tail = Lumenrun::Demo::RenderOptions{}.tailSeconds;
    };
    auto options = std::make_shared<Options>();
    auto* render = content.add_subcommand(
        "render", "render a demo song's MIDI file to audio with the built-in synthesizer");
    render->add_option("MIDI", options->midi, "MIDI file")->required();
    render->add_option("OUT", options->out, "audio file to write (.ogg, .mp3 or .wav)")->required();
    render->add_option("--tail", options->tail, "seconds kept after the last note (default 2.5)")
        ->check(CLI::Range(0.0, 60.0));
    render->add_option("--spectrogram", options->spectrogram,
                       "also write the song's log-frequency spectrogram (binary PGM)");
    render->callback([options] {
        // Checked first, so a wrong extension fails before the MIDI file is read and the song
        // rendered.
        const auto format = FormatOf(options->out);
        const auto bytes = ReadInputFile(options->midi, Engine::FileSystem::Limits::Midi);
        Lumenrun::Demo::Score score;
        try {
            score = Lumenrun::Demo::Score::FromMidi(bytes);
        } catch (const MidiLoadError& e) {
            FailMidiLoad(e.InnerMessage());
        }
        if (score.notes.empty()) Fail("no notes to play in " + options->midi);
        Lumenrun::Demo::RenderOptions settings;
        settings.tailSeconds = options->tail;
        Lumenrun::Demo::RenderedAudio audio;
        try {
            audio = Lumenrun::Demo::RenderScore(score, settings);
        } catch (const Lumenrun::Demo::RenderLimitError& e) {
            Fail("cannot render " + options->midi + ": " + e.what());
        }
        // The audio is in place before the measuring starts, so a failure while writing the
        // spectrogram still leaves the finished song behind.
        WriteAudioAtomic(options->out, format, audio);
        // The cast keeps the fraction: 66,150 frames at 44,100 a second give 1.5 seconds.
        const double seconds = static_cast<double>(audio.Frames()) / audio.sampleRate;
        const auto levels = Lumenrun::Demo::MeasureLevels(audio, 0, seconds);
        const auto features = Lumenrun::Demo::MeasureFeatures(audio);
        if (!options->spectrogram.empty())
            WriteOutputFile(options->spectrogram, Lumenrun::Demo::SpectrogramPgm(audio));
        // Plain `json` sorts its keys, so the report prints them alphabetically and not in the
        // order written here. `Dump` without an indent keeps it on one line.
        nlohmann::json out = {{"path", options->out},
                              {"bpm", score.bpm},
                              {"seconds", seconds},
                              {"sampleRate", audio.sampleRate},
                              {"notes", score.notes.size()},
                              {"peak", levels.peak},
                              {"rms", levels.rms},
                              {"features",
                               {{"tempo", features.tempo},
                                {"centroidMean", features.centroidMean},
                                {"centroidSpread", features.centroidSpread},
                                {"onsetDensity", features.onsetDensity},
                                {"lowShare", features.lowShare},
                                {"midShare", features.midShare},
                                {"highShare", features.highShare}}}};
        std::cout << Dump(out) << "\n";
    });
}

// Works like `render` up to the parsed notes, but needs no synthesis: the notes become CSV text,
// and the JSON report is counted from the same list.
void RegisterMap(CLI::App& content) {
    struct Options {
        std::string midi, out;
    };
    auto options = std::make_shared<Options>();
    auto* map = content.add_subcommand("map", "write the note map of a demo song's MIDI file");
    map->add_option("MIDI", options->midi, "MIDI file")->required();
    map->add_option("OUT", options->out, "note map to write (CSV)")->required();
    map->callback([options] {
        const auto bytes = ReadInputFile(options->midi, Engine::FileSystem::Limits::Midi);
        Kelmora::Data::NoteList notes;
        try {
            notes = Lumenrun::Demo::ChartNotes(bytes);
        } catch (const MidiLoadError& e) {
            FailMidiLoad(e.InnerMessage());
        } catch (const std::runtime_error& e) {
            // This message is passed on unchanged, with no file name added.
            Fail(e.what());
        }
        // The report below also relies on this check, since `notes.back()` is undefined on an
        // empty list.
        if (notes.empty()) Fail("no chart notes in " + options->midi);
        const std::string text = Lumenrun::Demo::NoteMapText(notes);
        WriteOutputFile(options->out, text);
        // Indexed by `stringIndex`: 0 counts as tiles, 1 as orbs, 2 as hoops. A note with another
        // index is left out here but is still part of `notes`, so the three counts can add up to
        // less than the total.
        int counts[3] = {0, 0, 0};
        for (const auto& note : notes) {
            if (note->stringIndex >= 0 && note->stringIndex < 3) ++counts[note->stringIndex];
        }
        // `lastTime` is the time of the list's last element, not a maximum searched for.
        nlohmann::json out = {{"path", options->out}, {"notes", notes.size()},
                              {"tiles", counts[0]},   {"orbs", counts[1]},
                              {"hoops", counts[2]},   {"lastTime", notes.back()->timeAppear}};
        std::cout << Dump(out) << "\n";
    });
}

}  // namespace

void RegisterSongCommands(CLI::App& app) {
    // CLI11 throws when the group does not exist, so this must run after
    // `RegisterContentCommands`, as it does in `main`.
    auto* content = app.get_subcommand("content");
    RegisterRender(*content);
    RegisterMap(*content);
}

}  // namespace Glowdash::Tool
