/*
 * Picks the persistent data folder by trying the sources in turn and returning the first usable
 * one. The environment comes in as a function, so the same choice can be made without the process
 * environment.
 */
#include "platform/engine/DataFolder.hpp"

#include <cstdlib>
#include <stdexcept>

namespace Engine {

namespace {
std::optional<std::string> NonEmpty(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}
}  // namespace

std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir,
                                        const EnvironmentLookup& environment) {
    if (commandLineDir && !commandLineDir->empty()) return *commandLineDir;
    if (auto dir = NonEmpty(environment("GLOWDASH_DATA_DIR"))) return *dir;
    if (auto xdg = NonEmpty(environment("XDG_DATA_HOME"))) {
        std::filesystem::path p(*xdg);
        // A relative value is passed over and the search goes on to HOME; "/srv/data" gives
        // "/srv/data/glowdash".
        if (p.is_absolute()) return p / "glowdash";
    }
    if (auto home = NonEmpty(environment("HOME"))) {
        return std::filesystem::path(*home) / ".local" / "share" / "glowdash";
    }
    throw std::runtime_error("no persistent data folder: HOME is not set");
}

std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir) {
    return ResolveDataFolder(commandLineDir, [](const char* name) { return std::getenv(name); });
}

}  // namespace Engine
