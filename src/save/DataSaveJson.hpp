#pragma once

#include <nlohmann/json.hpp>

#include "save/DataSave.hpp"

namespace Lumenrun::DataSaveJson {

// The save as JSON: LastPlayedSongId, SkinIndex, PurchasedSkins, Orbs, UserTracks, ContentTracks
// in this order, the track maps in enumeration order.
nlohmann::ordered_json ToJson(const DataSave& save);

// The inverse; a missing key keeps its default. Throws std::invalid_argument naming the first
// value of the wrong kind.
DataSave FromJson(const nlohmann::ordered_json& json);

}  // namespace Lumenrun::DataSaveJson
