/*
 * Turns a track's hue range into five colours, writes them over the marker colours of an SVG text
 * and keeps the sprites made from it. CoverStore::For is the entry: user tracks share one sprite,
 * while another track goes through Template, PaletteFor and Colorize on its first request and
 * comes from the cache after that. Failures are cached too, so they are not tried again.
 */
#include "presentation/CoverArt.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun::CoverArt {

namespace {
// Brings an angle into one turn: 450 degrees gives 0.25, and -90 gives -0.25 from fmod, then 0.75.
float Turns(float degrees) {
    float t = std::fmod(degrees / 360.0f, 1.0f);
    return t < 0 ? t + 1 : t;
}

// FNV-1a: stable across runs and platforms, unlike std::hash.
uint32_t Hash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        // Without the cast, a byte above 127 would sign-extend where char is signed and give
        // another hash.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}
}  // namespace

Palette PaletteFor(const TrackData& track) {
    float start = static_cast<float>(track.StartH);
    float span = std::fmod(static_cast<float>(track.EndH) - start, 360.0f);
    // A range that runs through 360 has a negative difference: 300 to 60 gives -240, so the span
    // becomes 120 and the middle hue falls between 336 and 24 degrees.
    if (span < 0) span += 360.0f;
    float pick = static_cast<float>(Hash(track.SongId) % 1000u) / 1000.0f;
    float middle = start + span * (0.3f + 0.4f * pick);
    float end = start + span;
    return Palette{Engine::HSVToRGB(Turns(start), 0.85f, 1.0f), Engine::HSVToRGB(Turns(middle), 0.75f, 1.0f),
                   Engine::HSVToRGB(Turns(end), 0.9f, 1.0f), Engine::HSVToRGB(Turns(start), 0.85f, 0.16f),
                   Engine::HSVToRGB(Turns(end), 0.8f, 0.38f)};
}

std::string Hex(const Engine::Color& color) {
    Engine::Color32 c = Engine::ToColor32(color);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string Colorize(std::string_view svgTemplate, const Palette& palette) {
    std::string out;
    out.reserve(svgTemplate.size());
    std::size_t i = 0;
    // Replacements go to the output and are not scanned again, so a palette colour that looks like
    // a marker stays. #000003 takes palette[2], while #0000031 is left as it is.
    while (i < svgTemplate.size()) {
        // "#00000N" with N in 1..5, not followed by another hex digit.
        if (svgTemplate[i] == '#' && i + 7 <= svgTemplate.size() && svgTemplate.substr(i + 1, 5) == "00000" &&
            svgTemplate[i + 6] >= '1' && svgTemplate[i + 6] <= '5' &&
            (i + 7 == svgTemplate.size() ||
             std::isxdigit(static_cast<unsigned char>(svgTemplate[i + 7])) == 0)) {
            out += Hex(palette[static_cast<std::size_t>(svgTemplate[i + 6] - '1')]);
            i += 7;
            continue;
        }
        out += svgTemplate[i++];
    }
    return out;
}

CoverStore::CoverStore(const Engine::Resources& resources, const ContentCavers& covers)
    : resources_(resources), covers_(covers) {}

// The returned pointer stays valid while the store lives, since map nodes do not move and no entry
// is removed.
const std::string* CoverStore::Template(const std::string& path) {
    auto it = templates_.find(path);
    if (it == templates_.end()) {
        auto text = resources_.LoadText(path);
        if (!text) Engine::Log::Warning("Cover template not found: " + path);
        it = templates_.emplace(path, text.value_or("")).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

std::shared_ptr<Engine::UI::Sprite> CoverStore::For(const TrackData& track) {
    if (TrackSave::IsUserTrack(track.SongId)) {
        if (!ownLoaded_) {
            ownLoaded_ = true;
            if (!covers_.CoverUserTrack.empty())
                own_ = Engine::UI::Sprite::Load(resources_, covers_.CoverUserTrack);
        }
        return own_;
    }
    if (auto it = sprites_.find(track.SongId); it != sprites_.end()) return it->second;
    std::shared_ptr<Engine::UI::Sprite> sprite;
    auto cover = covers_.CoverSpritesMap.find(track.SongId);
    if (cover != covers_.CoverSpritesMap.end()) {
        if (const std::string* text = Template(cover->second))
            sprite = Engine::UI::Sprite::FromSvg(Colorize(*text, PaletteFor(track)), cover->second);
    }
    // A null sprite is stored as well. The key is the song id alone, so a later change to the
    // track's hues does not show.
    sprites_.emplace(track.SongId, sprite);
    return sprite;
}

}  // namespace Lumenrun::CoverArt
