/*
 * Keeps the beat grids in one JSON object keyed by the audio file's path. Lookup and store both
 * load the whole file afresh, with no cache between them, so a lookup sees the latest store. A
 * store changes one entry and writes everything back, which keeps the grids of the other files.
 */
#include "usertracks/UserTrackBeats.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun::UserTrackBeats {

namespace {

nlohmann::json Read(const std::filesystem::path& file) {
    if (!Engine::FileSystem::FileExists(file)) return nlohmann::json::object();
    try {
        auto json = nlohmann::json::parse(Engine::FileSystem::ReadText(file));
        if (json.is_object()) return json;
        Engine::Log::Warning("Beat grids ignored: " + file.string() + " is not a JSON object");
    } catch (const std::exception& e) {
        Engine::Log::Warning("Beat grids ignored: " + file.string() + ": " + e.what());
    }
    return nlohmann::json::object();
}

}  // namespace

std::optional<StoredBeatGrid> Find(const std::filesystem::path& dataFolder, const std::string& audioFile) {
    const auto json = Read(dataFolder / FileName);
    const auto it = json.find(audioFile);
    if (it == json.end() || !it->is_object()) return std::nullopt;
    StoredBeatGrid grid;
    try {
        // The defaults make a missing field fail the check below: no tempo reads as 0, no first
        // beat as -1. A missing confidence reads as 0 and the grid is still returned.
        grid.tempo = it->value("tempo", 0.0);
        grid.firstBeat = it->value("firstBeat", -1.0);
        grid.confidence = it->value("confidence", 0.0);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a value of the wrong type
    }
    if (!(std::isfinite(grid.tempo) && grid.tempo > 0 && std::isfinite(grid.firstBeat) &&
          grid.firstBeat >= 0))
        return std::nullopt;
    return grid;
}

void Store(const std::filesystem::path& dataFolder, const std::string& audioFile,
           const StoredBeatGrid& grid) {
    const auto file = dataFolder / FileName;
    auto json = Read(file);
    json[audioFile] = {{"tempo", grid.tempo}, {"firstBeat", grid.firstBeat}, {"confidence", grid.confidence}};
    // The folder has to exist before the write, which matters for the first store.
    Engine::FileSystem::CreateFolder(dataFolder);
    Engine::FileSystem::WriteTextAtomic(file, json.dump(2) + "\n");
}

}  // namespace Lumenrun::UserTrackBeats
