// Song covers: the cover store's SVG templates (`ContentCavers`: one template per catalogue song,
// `CoverUserTrack` for the player's own tracks) coloured by each song's hue range, the way the
// play scene colours its lane (`TrackData.StartH` to `EndH`, degrees, running forwards through
// 360 when EndH < StartH).
//
// Contract:
// - A template marks its colours with #000001 (start hue), #000002 (a hue inside the range),
//   #000003 (end hue), #000004 (deep background, start hue) and #000005 (dark accent, end hue);
//   `Colorize` replaces exactly those (case-insensitive) and leaves the rest of the text alone.
// - The hue inside the range is chosen from the song id (same id, same cover), so a cover is
//   deterministic per song; songs with different hue ranges get different colours.
// - Own tracks (ids that begin with "user") get `CoverUserTrack` as it stands, one look for all.
// - `CoverStore::For` reads each template once and makes each song id's sprite once; a template
//   that is missing or broken gives null (warned once) and the caller draws without a cover.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/ContentCavers.hpp"
#include "core/TrackData.hpp"
#include "platform/engine/ColorConversion.hpp"

namespace Engine {
class Resources;
}
namespace Engine::UI {
class Sprite;
}

namespace Lumenrun::CoverArt {

// The five marker colours of a template, in marker order.
using Palette = std::array<Engine::Color, 5>;

Palette PaletteFor(const TrackData& track);
std::string Colorize(std::string_view svgTemplate, const Palette& palette);
// "#rrggbb" of a colour (alpha ignored).
std::string Hex(const Engine::Color& color);

class CoverStore {
public:
    // `resources` and `covers` must outlive the store; its CoverSpritesMap must be initialised for catalogue
    // songs.
    CoverStore(const Engine::Resources& resources, const ContentCavers& covers);

    // The song's cover; null when the store names no template for it or the template is unusable.
    std::shared_ptr<Engine::UI::Sprite> For(const TrackData& track);

private:
    const std::string* Template(const std::string& path);

    const Engine::Resources& resources_;
    const ContentCavers& covers_;
    std::map<std::string, std::string, std::less<>> templates_;  // path -> text ("" when unusable)
    std::map<std::string, std::shared_ptr<Engine::UI::Sprite>, std::less<>> sprites_;  // by song id
    std::shared_ptr<Engine::UI::Sprite> own_;
    bool ownLoaded_ = false;
};

}  // namespace Lumenrun::CoverArt
