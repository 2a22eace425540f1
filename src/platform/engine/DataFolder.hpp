// The persistent data folder: `--data-dir DIR` if given, else $GLOWDASH_DATA_DIR, else
// $XDG_DATA_HOME/glowdash (only when XDG_DATA_HOME is an absolute path), else
// ~/.local/share/glowdash. Empty values count as unset. Throws std::runtime_error when none of
// them gives a folder (no HOME). Resolving does not create the folder; `Engine::Context` does.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Engine {

// Reads an environment variable; null when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir,
                                        const EnvironmentLookup& environment);

// Same, reading the process environment.
std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir);

}  // namespace Engine
