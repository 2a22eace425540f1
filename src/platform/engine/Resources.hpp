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
    explicit Resources(std::filesystem::path root);

    static std::filesystem::path DefaultRoot();
    static bool IsSafePath(std::string_view resourcePath);

    const std::filesystem::path& Root() const { return root_; }

    std::optional<std::filesystem::path> Resolve(std::string_view resourcePath) const;
    bool Exists(std::string_view resourcePath) const { return Resolve(resourcePath).has_value(); }
    std::optional<std::string> LoadText(std::string_view resourcePath) const;
    std::optional<std::vector<uint8_t>> LoadBytes(std::string_view resourcePath) const;

private:
    std::filesystem::path root_;
};

}  // namespace Engine
