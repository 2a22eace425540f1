/*
 * Stateless helpers for ratios, file paths and song titles.
 */
#include "core/Tools.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace Common {

float Tools::Percent(float value, float all) {
    if (all == 0.0f) return 0.0f;
    const float q = value / all;
    // NaN comes from a NaN operand or from infinity over infinity; turning it into 0 here gives
    // Percent01 a number it can clamp.
    return std::isnan(q) ? 0.0f : q;
}

float Tools::Percent01(float value, float all) {
    return std::clamp(Percent(value, all), 0.0f, 1.0f);
}

std::string Tools::GetFileName(std::string_view filePath) {
    const auto slash = filePath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? filePath : filePath.substr(slash + 1);
    const auto dot = name.find('.');
    // The first dot cuts, not the last: "music/a.b.mp3" gives "a".
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

bool Tools::IsTrackLoaded(std::string_view filepath) {
    if (filepath.empty()) return false;
    const std::string path(filepath);
    // With an error code, a missing or unreachable path yields false instead of an exception.
    std::error_code ec;
    // A link counts by what it points to; a folder is never a track.
    return std::filesystem::is_regular_file(path, ec) && !ec && ::access(path.c_str(), R_OK) == 0;
}

std::string Tools::GetSongAuthorString(std::string_view name) {
    const auto sep = name.find(';');
    // Exactly one separator counts: "Song;Band" becomes "Band\nSong", while "A;B;C" stays whole.
    if (sep != std::string_view::npos && name.find(';', sep + 1) == std::string_view::npos) {
        return std::string(name.substr(sep + 1)) + "\n" + std::string(name.substr(0, sep));
    }
    return std::string(name) + "\n";
}

}  // namespace Common
