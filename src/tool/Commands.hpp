#pragma once

#include <CLI/CLI.hpp>

// Each subcommand family registers itself on the tool's app; main() calls them all.
namespace Glowdash::Tool {

// How a subcommand fails: `Fail` throws a `Failure`, which main() prints as one line on standard
// error before exiting 1 (after every destructor ran: scratch folders removed, locks released).
// Not a std::exception, so that no subcommand's own handler takes it for one of its errors.
struct Failure {
    std::string message;
};
[[noreturn]] void Fail(const std::string& message);

void RegisterMidiCommands(CLI::App& app);
void RegisterContentCommands(CLI::App& app);
// `content render` and `content map` for the demo songs; after RegisterContentCommands.
void RegisterSongCommands(CLI::App& app);
// `content serve` and `content publish`; after RegisterContentCommands.
void RegisterContentServerCommands(CLI::App& app);
void RegisterAudioCommands(CLI::App& app);
void RegisterSaveCommands(CLI::App& app);
void RegisterCatalogueCommands(CLI::App& app);
// `map read`, `level`, `usernotes`.
void RegisterLevelCommands(CLI::App& app);
// `bpm FILE`: the tempo a music file is imported with.
void RegisterBpmCommands(CLI::App& app);
// `background render`.
void RegisterBackgroundCommands(CLI::App& app);
// `notifications list --data-dir D`.
void RegisterNotificationsCommands(CLI::App& app);
// `sync-report`: landings against heard notes, per song and frame rate.
void RegisterSyncCommands(CLI::App& app);

}  // namespace Glowdash::Tool
