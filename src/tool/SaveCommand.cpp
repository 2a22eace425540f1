/*
 * Converts save files to JSON and back. `save dump` decodes the file and prints it; `save write`
 * parses JSON of the same shape, encodes it and writes the result under the output folder's lock.
 * Both read their input with the size limit for saves.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/engine/FileSystem.hpp"
#include "platform/serialization/NrbfReader.hpp"
#include "save/DataSaveJson.hpp"
#include "save/DataSaver.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"
#include "tool/Output.hpp"

namespace Glowdash::Tool {
namespace {

using Json = nlohmann::ordered_json;

void Print(const Json& json) {
    std::cout << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace

void RegisterSaveCommands(CLI::App& app) {
    auto* save = app.add_subcommand("save", "save files");
    save->require_subcommand(1);

    auto file = std::make_shared<std::string>();
    auto* dump = save->add_subcommand("dump", "print a save file as JSON");
    dump->add_option("FILE", *file, "save file")->required();
    dump->callback([file] {
        // Read outside the try block, so the handlers below cover only decoding and printing.
        const auto bytes = ReadInputFile(*file, Engine::FileSystem::Limits::Save);
        try {
            Print(Lumenrun::DataSaveJson::ToJson(Lumenrun::DataSaveFormat::Decode(bytes)));
        } catch (const Engine::Nrbf::FormatError& e) {
            // Just these two exception types are reported as an unreadable save. Another one
            // passes on to `main`, which prints its text without the file name.
            Fail(*file + " is not a readable save: " + e.what());
        } catch (const Lumenrun::DataSaveFormat::ContentError& e) {
            Fail(*file + " is not a readable save: " + e.what());
        }
    });

    struct WriteOptions {
        std::string in;
        std::string out;
    };
    // The options bind to these fields by reference, so the callback's shared pointer keeps them
    // alive until parsing.
    auto options = std::make_shared<WriteOptions>();
    auto* write = save->add_subcommand("write", "write a save file from JSON in the dump format");
    write->add_option("IN", options->in, "JSON file")->required();
    write->add_option("OUT", options->out, "save file to write")->required();
    write->callback([options] {
        const auto bytes = ReadInputFile(options->in, Engine::FileSystem::Limits::Save);
        Lumenrun::DataSave data;
        try {
            // The parser gets a view over `bytes` instead of a copy, so `bytes` must outlive this
            // call.
            data = Lumenrun::DataSaveJson::FromJson(Lumenrun::DataSaveJson::ParseOrdered(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        } catch (const std::exception& e) {
            Fail(options->in + " is not a save in JSON: " + e.what());
        }
        // Parsing and encoding finish before the output is touched, so bad JSON leaves an existing
        // save as it was.
        const auto encoded = Lumenrun::SavedClass<Lumenrun::DataSave>::Encode(data);
        WriteOutputFile(options->out, encoded);
        // Reached only after a successful write, since `WriteOutputFile` throws on failure.
        Print(Json{{"written", options->out}, {"bytes", encoded.size()}});
    });
}

}  // namespace Glowdash::Tool
