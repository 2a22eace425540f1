// Note maps and levels: `map read`, `level`, `usernotes`.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "content/NoteJson.hpp"
#include "core/LevelBlock.hpp"
#include "core/SettingsAssets.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/ToolContext.hpp"

namespace Glowdash::Tool {

namespace {

// Longest user track accepted, in seconds (a day).
constexpr double kMaxUserTrackSeconds = 86400.0;

// Callers use this outside RunLogged, so a file that cannot be read fails with this prefix before
// any log capture starts.
std::string ReadNoteMapFile(const std::string& path) {
    try {
        return Engine::FileSystem::ReadText(path, Engine::FileSystem::Limits::NoteMap);
    } catch (const Engine::FileError& e) {
        Fail("Cannot read note map: " + std::string(e.what()));
    }
}

nlohmann::json VectorJson(const Engine::Vector3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}

// Keeps the order of the blocks and follows each pointer unchecked, so the list must hold no null
// entries.
nlohmann::json BlocksJson(const Lumenrun::LevelBlocks& blocks) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& b : blocks) {
        out.push_back({{"Type", std::string(Lumenrun::BlockTypeName(b->Type))},
                       {"Position", VectorJson(b->Position)},
                       {"StartPosition", VectorJson(b->StartPosition)},
                       {"Scale", b->Scale}});
    }
    return out;
}

// Runs a command with the log captured: on success its lines go to standard error as usual, on
// failure only the one failure line is printed.
template <typename Body>
void RunLogged(Body body) {
    // An optional rather than an empty string, so an exception with an empty message still counts
    // as a failure.
    std::optional<std::string> failure;
    std::vector<Engine::LogLine> lines;
    {
        // The inner scope ends the capture before anything is reported; the lines are copied out
        // first because the capture object is gone by then.
        Engine::LogCapture log(/*quiet=*/true);
        try {
            body();
        } catch (const std::exception& e) {
            // Only standard exceptions are turned into text here. A Failure thrown by the body
            // passes through and ends the command directly.
            failure = e.what();
        }
        lines = log.Lines();
    }
    // Fail does not return, so after an error the captured lines are never printed.
    if (failure) Fail(*failure);
    for (const auto& line : lines) {
        std::cerr << "[" << Engine::LogLevelName(line.level) << "] " << line.text << '\n';
    }
}

}  // namespace

// The three callbacks share one pattern: check the arguments and read any file first, build the
// JSON inside RunLogged, print it afterwards. Standard output therefore gets the complete result
// or nothing, and log lines stay on standard error.
void RegisterLevelCommands(CLI::App& app) {
    auto* map = app.add_subcommand("map", "Note maps of catalogue songs");
    map->require_subcommand(1);
    auto* read = map->add_subcommand("read", "Print the notes of a note map in file order");
    auto readFile = std::make_shared<std::string>();
    read->add_option("FILE", *readFile, "note map")->required();
    read->callback([readFile] {
        const std::string text = ReadNoteMapFile(*readFile);
        nlohmann::json out;
        RunLogged([&] { out = Kelmora::Data::NotesToJson(GameTools::MapReader::ReadMap(text)); });
        std::cout << Dump(out) << '\n';
    });

    struct LevelArgs {
        std::string file;
        int32_t bpm = 120;
        int32_t index = 3;
        // An optional tells a missing seed from a seed of 0, which is a valid choice.
        std::optional<uint64_t> seed;
        bool simple = false;
    };
    auto level = std::make_shared<LevelArgs>();
    auto* levelCmd =
        app.add_subcommand("level", "Print the level built from a note map with the built-in settings");
    levelCmd->add_option("FILE", level->file, "note map")->required();
    levelCmd->add_option("--bpm", level->bpm, "tempo in beats per minute (default 120)");
    levelCmd->add_option("--index", level->index, "catalogue position, the trackIndex (default 3)");
    levelCmd->add_option("--seed", level->seed, "seed of the random generator (random when absent)");
    levelCmd->add_flag("--simple", level->simple, "a straight line of tiles (isSimple)");
    levelCmd->callback([level] {
        if (level->bpm <= 0) Fail("--bpm must be positive");
        const std::string text = ReadNoteMapFile(level->file);
        nlohmann::json out;
        RunLogged([&] {
            // Built first and kept for the whole body, so the seed has been handed over before the
            // level is generated.
            const ToolContext game(level->seed);
            const Engine::Resources resources(Engine::Resources::RequireDefaultRoot());
            auto settings = Lumenrun::SettingsAssets::LoadGameSettings(
                [&](const std::string& path) { return resources.LoadText(path); });
            // Distance per beat times beats per second: a PlatformStep of 2 at 120 bpm gives 2 *
            // 120 / 60 = 4 per second. The cast keeps the arithmetic in float.
            const float speed = settings->PlatformStep * static_cast<float>(level->bpm) / 60.0f;
            const Kelmora::Data::NoteList notes = GameTools::MapReader::ReadMap(text);
            GameTools::LevelGenerator generator(settings);
            // The generator takes the notes and the speed first, then builds the level, and its
            // blocks are turned into JSON while it still exists.
            generator.ReadLevelBlocks(notes, speed);
            generator.GenerateDifficult({}, level->simple, level->index);
            out = BlocksJson(generator.levelBlocks());
        });
        std::cout << Dump(out) << '\n';
    });

    struct UserNotesArgs {
        int32_t bpm = 0;
        double length = 0;
        std::optional<uint64_t> seed;
    };
    auto user = std::make_shared<UserNotesArgs>();
    auto* userCmd = app.add_subcommand("usernotes", "Print the notes generated for a user track");
    userCmd->add_option("--bpm", user->bpm, "tempo in beats per minute")->required();
    userCmd->add_option("--length", user->length, "track length in seconds")->required();
    userCmd->add_option("--seed", user->seed, "seed of the random generator (random when absent)");
    userCmd->callback([user] {
        if (user->bpm <= 0) Fail("--bpm must be positive");
        // NaN needs the isfinite test, since it compares false with both bounds and would slip
        // past them. Exactly 0 and exactly 86400 are accepted.
        if (!std::isfinite(user->length) || user->length < 0 || user->length > kMaxUserTrackSeconds) {
            Fail("--length must be between 0 and 86400 seconds");
        }
        nlohmann::json out;
        RunLogged([&] {
            // The generating function below is static, so this command needs neither a generator
            // object nor the settings, only this context.
            const ToolContext game(user->seed);
            // Narrowing to float is bounded by the length check: near 86400 neighbouring floats
            // are 1/128 second apart.
            out = Kelmora::Data::NotesToJson(GameTools::LevelGenerator::GenerateNotesForUserTrack(
                user->bpm, static_cast<float>(user->length)));
        });
        std::cout << Dump(out) << '\n';
    });
}

}  // namespace Glowdash::Tool
