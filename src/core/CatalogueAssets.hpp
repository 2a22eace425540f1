#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/BackgroundSettings.hpp"
#include "core/ContentCavers.hpp"
#include "core/SettingsAssets.hpp"
#include "core/SkinPack.hpp"

// The catalogue's settings assets as JSON under "settings/" (see SettingsAssets):
//   SkinPack           {"skins": [{"Name", "Icon", "Prefab", "Price": {"PriceType", "Value"}}]}
//   BackgroundSettings {"Backgrounds": [{"LevelIndex", "Background": "WALLS" | 3}]}
//   ContentCavers      {"CoverUserTrack", "CoverSpritesList": ["sprite path", ...]}
namespace Lumenrun::SettingsAssets {

void Read(const nlohmann::json& json, Price& out);
void Read(const nlohmann::json& json, SkinPack& out);
void Read(const nlohmann::json& json, BackgroundSettings& out);
void Read(const nlohmann::json& json, ContentCavers& out);

std::shared_ptr<SkinPack> LoadSkinPack(const TextReader& read, const std::string& name = "SkinPack");
std::shared_ptr<BackgroundSettings> LoadBackgroundSettings(const TextReader& read,
                                                           const std::string& name = "BackgroundSettings");
std::shared_ptr<ContentCavers> LoadContentCavers(const TextReader& read,
                                                 const std::string& name = "ContentCavers");

}  // namespace Lumenrun::SettingsAssets
