/*
 * Registers the `content` family with its first three subcommands: one prints the notes of a
 * difficulty, the other two encrypt or decrypt a file. Each registration keeps its options in a
 * shared struct that its callback captures, key options included. The callbacks read the input,
 * work on it in memory and print JSON, and library errors are turned into the tool's own failure
 * on the way.
 */
#include <iostream>
#include <memory>

#include "content/BinaryContentFile.hpp"
#include "content/ContentNoteGenerator.hpp"
#include "content/CryptoHelper.hpp"
#include "content/NoteJson.hpp"
#include "platform/crypto/CryptoError.hpp"
#include "platform/engine/FileSystem.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"
#include "tool/Output.hpp"

namespace Glowdash::Tool {
namespace {

using Kelmora::Data::Difficulty;

void RegisterNotes(CLI::App& content) {
    struct Options {
        std::string file;
        std::string difficulty = "Easy";
        bool encrypted = false;
        ContentKeyOptions key;
    };
    auto options = std::make_shared<Options>();
    auto* notes = content.add_subcommand("notes", "print the notes of one difficulty as JSON");
    notes->add_option("FILE", options->file, "content file")->required();
    notes->add_option("--difficulty", options->difficulty, "SuperEasy, Easy, Normal, Advanced or SuperHard");
    notes->add_flag("--encrypted", options->encrypted, "the file is encrypted");
    options->key.AddTo(*notes);
    notes->callback([options] {
        const auto difficulty = Kelmora::Data::DifficultyFromName(options->difficulty);
        // Checked before the file is read, so a misspelt name fails without needing a file or a
        // key.
        if (!difficulty) Fail("unknown difficulty: " + options->difficulty);
        const auto bytes = ReadContentFile(options->file, options->encrypted, options->key);
        Kelmora::Data::NoteList result;
        std::string error;
        try {
            Kelmora::Data::ContentNoteGenerator generator;
            // The outcome can arrive in three ways: the list callback, the message callback or a
            // MidiLoadError. The list is copied into result because it is printed after the
            // generator is gone.
            generator.GenerateNotes(
                bytes, *difficulty, {}, [&](const Kelmora::Data::NoteList& list) { result = list; },
                [&](const std::string& message) { error = message; });
        } catch (const Kelmora::Synth::BinaryContent::MidiLoadError& e) {
            FailMidiLoad(e.InnerMessage());
        }
        if (!error.empty()) Fail(error);
        std::cout << Dump(Kelmora::Data::NotesToJson(result), 2) << '\n';
    });
}

// One body serves both directions; encrypt is captured by value since the callback runs after this
// function has returned.
void RegisterCipher(CLI::App& content, const std::string& name, bool encrypt) {
    struct Options {
        std::string in;
        std::string out;
        ContentKeyOptions key;
    };
    auto options = std::make_shared<Options>();
    auto* command =
        content.add_subcommand(name, encrypt ? "encrypt a content file" : "decrypt a content file");
    command->add_option("IN", options->in, "input file")->required();
    command->add_option("OUT", options->out, "output file")->required();
    options->key.AddTo(*command);
    command->callback([options, encrypt] {
        // The whole input is read and converted in memory before the output is written, so a wrong
        // key or a damaged file leaves OUT untouched.
        const auto input = ReadInputFile(options->in);
        // Stays outside the try block because Resolve reports its own key errors through Fail.
        const auto key = options->key.Resolve();
        std::vector<uint8_t> output;
        try {
            output = encrypt ? Kelmora::Content::CryptoHelper::EnCryptContentFile(input, key)
                             : Kelmora::Content::CryptoHelper::DeCryptContentFile(input, key);
        } catch (const Engine::Crypto::CryptoError& e) {
            Fail(std::string(encrypt ? "content encryption failed: " : "content decryption failed: ") +
                 e.what());
        }
        WriteOutputFile(options->out, output);
        std::cout << Dump(nlohmann::json{{"bytes", output.size()}}) << '\n';
    });
}

}  // namespace

void RegisterContentCommands(CLI::App& app) {
    auto* content = app.add_subcommand("content", "encrypted content files and their notes");
    // The rule covers subcommands added to `content` later as well: exactly one of them must be
    // given.
    content->require_subcommand(1);
    RegisterNotes(*content);
    RegisterCipher(*content, "encrypt", true);
    RegisterCipher(*content, "decrypt", false);
}

}  // namespace Glowdash::Tool
