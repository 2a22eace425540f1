#pragma once

#include <CLI/CLI.hpp>

// Each subcommand family registers itself on the tool's app; main() calls them all.
namespace Glowdash::Tool {

// Output and failure conventions shared by every subcommand.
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

}  // namespace Glowdash::Tool
