#pragma once

#include <string>
#include <vector>

#include "core/Price.hpp"

namespace Lumenrun {

// One look of the hero in the skin shop. `Icon` is the shop picture's resource path, `Prefab`
// the name of the hero template with this skin. A price of 0 makes the skin available at once.
struct Skin {
    std::string Name;
    std::string Icon;
    std::string Prefab;
    Lumenrun::Price Price{Lumenrun::Price::Type::ORBS, 0};
};

// The skins in shop order.
struct SkinPack {
    std::vector<Skin> skins;
};

}  // namespace Lumenrun
