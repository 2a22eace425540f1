// `content serve` and `content publish`: a content server over a folder, and putting a song into
// one, so an author goes from a MIDI file to a playable content-tool song in two commands.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "content/BinaryContentFile.hpp"
#include "content/ContentNoteGenerator.hpp"
#include "content/ContentServer.hpp"
#include "content/CryptoHelper.hpp"
#include "content/KelContentTool.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/crypto/CryptoError.hpp"
#include "platform/engine/FileSystem.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"

namespace Glowdash::Tool {
namespace {

namespace fs = std::filesystem;
using Kelmora::ContentTool::ContentServer;

// Set by SIGINT/SIGTERM; the serving loop stops the server.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, since little else is allowed inside a signal handler; the serving loop does
// the real stopping.
void StopServer(int) {
    stopRequested = 1;
}

// The callback starts the server, prints one JSON line describing it and then blocks until a
// signal arrives or the server ends by itself.
void RegisterServe(CLI::App& content) {
    struct Options {
        std::string dir;
        int port = 8080;
        std::string host = "127.0.0.1";
        std::string folderKeyPassword;
    };
    auto options = std::make_shared<Options>();
    auto* serve = content.add_subcommand(
        "serve", "serve a folder of content folders as the content server does (until interrupted)");
    serve->add_option("DIR", options->dir, "folder whose subfolders are the content folders")->required();
    serve->add_option("--port", options->port, "port to listen on (0: any free one; default 8080)");
    serve->add_option("--host", options->host, "address to listen on (default 127.0.0.1, loopback only)");
    serve->add_option("--folder-key-password", options->folderKeyPassword,
                      "print each folder's key for the content tool, encrypted with this password");
    serve->callback([options] {
        std::error_code ec;
        // The error_code overload returns false instead of throwing, so a missing path, a plain
        // file and an unreadable path all end in this message.
        if (!fs::is_directory(options->dir, ec)) Fail("no folder " + options->dir + " to serve");
        // Zero is let through on purpose: it asks for any free port.
        if (options->port < 0 || options->port > 65535) Fail("--port must be 0 .. 65535");
        // Log lines and the start line below take the same lock. The logger shares ownership of
        // the mutex, so the mutex lasts as long as any copy of the logger does.
        auto logMutex = std::make_shared<std::mutex>();
        ContentServer server(
            {options->dir, options->host, options->port, [logMutex](const std::string& line) {
                 const std::lock_guard lock(*logMutex);
                 std::cerr << line << std::endl;
             }});
        try {
            server.Start();
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        // Built only after Start has returned, so a script can wait for this line before it sends
        // requests.
        nlohmann::json started{{"host", server.BaseUrl()}, {"storage", server.StorageBase()}};
        nlohmann::json folders = nlohmann::json::array();
        for (const auto& entry : fs::directory_iterator(options->dir, ec)) {
            // Loose files beside the content folders are skipped, and so is an entry whose type
            // cannot be read.
            if (!entry.is_directory(ec)) continue;
            nlohmann::json folder{{"name", entry.path().filename().string()}};
            // The key is the folder's own name encrypted with the password; without a password the
            // field is left out.
            if (!options->folderKeyPassword.empty())
                folder["folder_key"] = Kelmora::ContentTool::KelContentToolEncryption::Encrypt(
                    entry.path().filename().string(), options->folderKeyPassword);
            folders.push_back(std::move(folder));
        }
        started["folders"] = std::move(folders);
        {
            const std::lock_guard lock(*logMutex);
            // The flush matters: the process now waits in the loop, and a piped standard output
            // would otherwise hold the line back.
            std::cout << started.dump() << std::endl;
        }
        std::signal(SIGINT, StopServer);
        std::signal(SIGTERM, StopServer);
        // Polling every 50 ms bounds how long a stop request waits. The second condition ends the
        // loop when the server is no longer running without any signal.
        while (stopRequested == 0 && server.Http().is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Stop();
    });
}

// The whole file as mp3: mp3 input is copied as it is, other audio is decoded and encoded.
std::vector<uint8_t> Mp3Of(const fs::path& audio) {
    std::string extension = audio.extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    // Lowering the case makes ".MP3" count as mp3 below.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::shared_ptr<Engine::AudioClip> clip;
    try {
        // Even mp3 input is opened and loaded, although its bytes are later copied unchanged, so a
        // file that does not load is refused instead of published.
        clip = Engine::AudioClip::Open(audio.string(), Engine::AudioInput::File(audio.string()),
                                       Engine::AudioClipLoadType::DecompressOnLoad);
        // Turns a false return into the exception caught below, so both kinds of load failure give
        // the same message.
        if (!clip->LoadAudioData()) throw Engine::AudioError(clip->loadError());
    } catch (const Engine::AudioError& e) {
        Fail("the audio " + audio.string() + " does not load: " + e.what());
    }
    // Copying avoids a second lossy encoding of audio that is already mp3.
    if (extension == ".mp3") return ReadInputFile(audio.string());
    // Room for every channel: 44100 samples per channel in stereo need 88200 floats.
    std::vector<float> samples(static_cast<std::size_t>(clip->samples() * clip->channels()));
    if (!clip->GetData(samples, 0)) Fail("the audio " + audio.string() + " does not decode");
    const fs::path temporary =
        fs::temp_directory_path() / ("glowdash-publish-" + std::to_string(::getpid()) + ".mp3");
    try {
        Engine::WriteAudioFile(temporary.string(), Engine::AudioFileFormat::Mp3, clip->channels(),
                               clip->frequency(), samples);
    } catch (const std::exception& e) {
        Fail(std::string("the audio cannot be encoded as mp3: ") + e.what());
    }
    // The encoder writes to a path, so its result is read back from the temporary file.
    auto bytes = ReadInputFile(temporary.string());
    std::error_code ec;
    // Failing to remove the temporary file is ignored, as the encoded bytes are already in memory.
    fs::remove(temporary, ec);
    return bytes;
}

// Notes, name, key, encryption and audio are all dealt with before the folder is made, so a
// failure in any of them leaves the content folder as it was.
void RegisterPublish(CLI::App& content) {
    struct Options {
        std::string midi;
        std::string audio;
        std::string folder;
        std::string name;
        ContentKeyOptions key;
    };
    auto options = std::make_shared<Options>();
    auto* publish = content.add_subcommand(
        "publish",
        "put a song into a content folder: the MIDI file encrypted (.bin) beside its audio (.mp3)");
    publish->add_option("MIDI", options->midi, "the song's notes as a MIDI file")->required();
    publish->add_option("AUDIO", options->audio, "the song's audio (mp3 is copied, other audio encoded)")
        ->required();
    publish->add_option("DIR/FOLDER", options->folder, "the content folder (made when missing)")->required();
    publish->add_option("--name", options->name,
                        "file name without extension (default: the audio's); \"SONG_SINGER\" names both");
    options->key.AddTo(*publish);
    publish->callback([options] {
        const std::vector<uint8_t> midi = ReadInputFile(options->midi);
        std::size_t notes = 0;
        try {
            Kelmora::Data::ContentNoteGenerator generator;
            // This run is only a check that the song can be played: the count is kept and the list
            // dropped. What gets encrypted later is the MIDI file's own bytes, not these notes.
            generator.GenerateNotes(midi, Kelmora::Data::Difficulty::Easy, {},
                                    [&notes](const Kelmora::Data::NoteList& list) { notes = list.size(); },
                                    {});
        } catch (const Kelmora::Synth::BinaryContent::MidiLoadError& e) {
            FailMidiLoad(e.InnerMessage());
        }
        if (notes == 0)
            Fail(options->midi +
                 " has no notes at Easy (note numbers 72 .. 76: 72 a tile, 73 an orb, 74 a hoop)");
        // The default is the audio's name without folder or extension: "music/Song_Singer.wav"
        // gives "Song_Singer".
        const std::string name =
            options->name.empty() ? fs::path(options->audio).stem().string() : options->name;
        // The name must stay a single visible file directly inside the folder. A separator would
        // lead elsewhere, the leading dot test also refuses "..", and the part that SplitName
        // returns first must not be empty.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.starts_with('.') || Kelmora::ContentTool::KelContentTool::SplitName(name).first.empty())
            Fail("not a usable song file name: \"" + name + "\"");
        const auto key = options->key.Resolve();
        std::vector<uint8_t> encrypted;
        try {
            encrypted = Kelmora::Content::CryptoHelper::EnCryptContentFile(midi, key);
        } catch (const Engine::Crypto::CryptoError& e) {
            Fail(std::string("content encryption failed: ") + e.what());
        }
        const std::vector<uint8_t> audio = Mp3Of(options->audio);
        const fs::path folder(options->folder);
        std::error_code ec;
        // The error code is not looked at; the directory test on the next line decides, which also
        // accepts a folder that already exists.
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) Fail("cannot make the folder " + folder.string());
        // Both files share the name and differ only in extension, so "Song_Singer" becomes
        // Song_Singer.mp3 and Song_Singer.bin.
        const fs::path song = folder / (name + ".mp3");
        const fs::path notesFile = folder / (name + ".bin");
        try {
            // Each write is atomic by itself, but the two are not one step. Notes go first, so the
            // .mp3 of a new song appears only once its .bin is there.
            Engine::FileSystem::WriteAtomic(notesFile, encrypted);
            Engine::FileSystem::WriteAtomic(song, audio);
        } catch (const Engine::FileError& e) {
            Fail(std::string("cannot write the song: ") + e.what());
        }
        std::cout << nlohmann::json{{"song", song.string()},
                                    {"content", notesFile.string()},
                                    {"notes", notes}}
                         .dump()
                  << '\n';
    });
}

}  // namespace

// Needs RegisterContentCommands to have run: CLI11 throws when asked for a subcommand that does
// not exist. The two added here then fall under the same rule that one subcommand of `content`
// must be given.
void RegisterContentServerCommands(CLI::App& app) {
    auto* content = app.get_subcommand("content");
    RegisterServe(*content);
    RegisterPublish(*content);
}

}  // namespace Glowdash::Tool
