// Shared by every subcommand: writing output files and printing.
//
// - A write into a data folder (one with a "glowdash.lock") holds the folder's lock for the write:
//   with a game running on the folder the tool fails ("Glow Dash is already running with this
//   data folder") rather than write what the game would overwrite or lose.
// - JSON is printed with invalid UTF-8 (a file name that is not UTF-8) replaced by U+FFFD;
//   `Printable` does the same for text on standard error and drops control characters, so a
//   failure stays one line and no raw bytes reach the terminal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/DataFolderLock.hpp"

namespace Glowdash::Tool {

// The lock of the folder `file` is written into, when that is a data folder; fails the tool when
// a game holds it.
std::optional<Engine::DataFolderLock> LockOutputFolder(const std::filesystem::path& file);

// Writes atomically under the folder's lock; fails the tool with "cannot write PATH: reason".
void WriteOutputFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteOutputFile(const std::filesystem::path& path, std::string_view text);

std::string Printable(std::string_view text);

template <class Json>
std::string Dump(const Json& json, int indent = -1) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Glowdash::Tool
