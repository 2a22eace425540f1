#pragma once

#include <map>
#include <string>
#include <vector>

#include <optional>

#include "core/CatalogueLoading.hpp"
#include "core/ContentPack.hpp"
#include "core/InstanceBox.hpp"

namespace Lumenrun {

// Song covers. Pictures are sprite resource paths. CoverSpritesMap is built by Initialize from
// the catalogue: the song at index i gets CoverSpritesList[i mod n].
class ContentCavers : public Common::IInitializeable {
public:
    std::string CoverUserTrack;
    std::vector<std::string> CoverSpritesList;
    std::map<std::string, std::string> CoverSpritesMap;
    // Where the catalogue is read from; set by whoever loads the asset.
    std::optional<CatalogueSource> Source;

    // Run by the registry: the catalogue of the registered GameSettings (GetContent(true)).
    // Throws std::logic_error without a registered GameSettings or a Source, CatalogueError when
    // the catalogue does not load.
    void Initialize() override;
    // Throws std::invalid_argument for an empty picture list (when there are songs) and for a
    // duplicate song identifier.
    void Initialize(const ContentPack& content);
};

}  // namespace Lumenrun
