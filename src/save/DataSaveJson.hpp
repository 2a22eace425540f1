#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "save/DataSave.hpp"

namespace Lumenrun::DataSaveJson {

// The save as JSON: LastPlayedSongId, SkinIndex, PurchasedSkins, Orbs, UserTracks, ContentTracks
// in this order, the track maps in enumeration order.
nlohmann::ordered_json ToJson(const DataSave& save);

// The inverse; a missing key keeps its default. Throws std::invalid_argument naming the first
// value of the wrong kind.
DataSave FromJson(const nlohmann::ordered_json& json);

// Parses JSON text keeping the order of object keys, as `nlohmann::ordered_json::parse` does
// (a repeated key keeps its first place and takes the last value) but in time linear in the
// number of keys; a syntax error throws the same `nlohmann::json::parse_error`.
nlohmann::ordered_json ParseOrdered(std::string_view text);

}  // namespace Lumenrun::DataSaveJson
