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
// - `DefaultRoot()` is $GLOWDASH_ASSETS_DIR when set, else the source tree's assets folder.
// - Overlay folders are searched after the root, in order, the same way; the first folder that has
//   the resource gives it. `DefaultOverlays()` is the build's generated assets (the rendered demo
//   songs) when the root is the source tree's, and nothing when $GLOWDASH_ASSETS_DIR names a
//   complete assets folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Resources {
public:
    explicit Resources(std::filesystem::path root, std::vector<std::filesystem::path> overlays = {});

    static std::filesystem::path DefaultRoot();
    static std::vector<std::filesystem::path> DefaultOverlays();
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
