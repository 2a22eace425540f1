/*
 * Pairs each song identifier in the catalogue with a cover path, reusing the paths in turn when
 * songs outnumber them. The overload without arguments fetches the catalogue through the
 * registered GameSettings, which also renumbers that shared catalogue, then passes it to the
 * other.
 */
#include "core/ContentCavers.hpp"

#include <stdexcept>

#include "core/GameSettings.hpp"

namespace Lumenrun {

void ContentCavers::Initialize() {
    auto settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings || !Source) throw std::logic_error("ContentCavers: no GameSettings or catalogue source");
    Initialize(settings->GetContent(true, *Source));
}

void ContentCavers::Initialize(const ContentPack& content) {
    CoverSpritesMap.clear();
    const auto& tracks = content.TrackPack;
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Tested inside the loop, so an empty catalogue needs no pictures, and the modulo below
        // never divides by zero.
        if (CoverSpritesList.empty()) throw std::invalid_argument("ContentCavers: the cover list is empty");
        // With 3 pictures, the song at index 4 gets picture 4 % 3 = 1.
        const std::string& cover = CoverSpritesList[i % CoverSpritesList.size()];
        if (!CoverSpritesMap.emplace(tracks[i].SongId, cover).second) {
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        tracks[i].SongId);
        }
    }
}

}  // namespace Lumenrun
