#pragma once

#include <map>
#include <string>
#include <vector>

#include "content/ContentPack.hpp"

namespace Lumenrun {

// Song covers. Pictures are sprite resource paths. CoverSpritesMap is built by Initialize from
// the catalogue: the song at index i gets CoverSpritesList[i mod n].
class ContentCavers {
public:
    std::string CoverUserTrack;
    std::vector<std::string> CoverSpritesList;
    std::map<std::string, std::string> CoverSpritesMap;

    // Throws std::invalid_argument for an empty picture list (when there are songs) and for a
    // duplicate song identifier.
    void Initialize(const ContentPack& content);
};

}  // namespace Lumenrun
