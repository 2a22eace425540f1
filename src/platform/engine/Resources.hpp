// Built-in resources by path, read from the assets folder.
//
// Contract:
// - A resource path is relative to the root, with "/" separators, e.g. "Maps/song01". The file
//   itself is found by the exact path, else by a file in the same folder whose name without its
//   extension equals the last segment (the first such name in byte order), so "Maps/song01" finds
//   "Maps/song01.txt".
// - A missing resource gives an empty optional. A path that could leave the root (absolute, a
//   ".." or empty segment, a backslash or a control character) is refused the same way and logged
//   as a warning.
// - `DefaultRoot()` is the installed data beside the executable (EXE_FOLDER/../share/glowdash)
//   when that folder exists, else $GLOWDASH_ASSETS_DIR when set, else the source tree's assets
//   folder for the build's own executables (those in the build folder), else the installed
//   location, missing. `RequireDefaultRoot()` is the same root, or throws `DataNotFound` with the
//   one line "game data not found in ROOT; set GLOWDASH_ASSETS_DIR" when it is no folder.
// - Overlay folders are searched after the root, in order, the same way; the first folder that has
//   the resource gives it. `DefaultOverlays()` is the build's generated assets (the rendered demo
//   songs and sounds) when the root is the source tree's, and nothing otherwise: an installed
//   folder or $GLOWDASH_ASSETS_DIR holds the complete data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The game's data folder is missing; what() is the one line to show.
class DataNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Resources {
public:
    explicit Resources(std::filesystem::path root, std::vector<std::filesystem::path> overlays = {});

    static std::filesystem::path DefaultRoot();
    static std::vector<std::filesystem::path> DefaultOverlays();
    static std::filesystem::path RequireDefaultRoot();
    // The default root with the default overlays.
    static Resources Default();
    static bool IsSafePath(std::string_view resourcePath);

    const std::filesystem::path& Root() const { return roots_.front(); }
    // The root, then the overlays.
    const std::vector<std::filesystem::path>& Roots() const { return roots_; }

    std::optional<std::filesystem::path> Resolve(std::string_view resourcePath) const;
    bool Exists(std::string_view resourcePath) const { return Resolve(resourcePath).has_value(); }
    std::optional<std::string> LoadText(std::string_view resourcePath) const;
    std::optional<std::vector<uint8_t>> LoadBytes(std::string_view resourcePath) const;

private:
    std::vector<std::filesystem::path> roots_;
};

}  // namespace Engine
