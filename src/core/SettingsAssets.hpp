#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Complexity.hpp"
#include "core/GameSettings.hpp"
#include "core/ScenesMap.hpp"
#include "platform/engine/AnimationCurve.hpp"

namespace Lumenrun {

// A settings asset that does not parse, has a field of the wrong kind, or names a missing asset.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings assets are JSON objects under "settings/" among the built-in resources. A missing
// field keeps the fresh asset's value; a field of the wrong kind is a SettingsError naming it.
// A field that holds another asset (GameSettings.UI1, UI3, Complexities) is either that asset's
// name under "settings/" or the asset's object inline; null or absent means none.
namespace SettingsAssets {

// Reads a resource's text by its path ("settings/GameSettings"); empty when there is none.
using TextReader = std::function<std::optional<std::string>(const std::string& path)>;

inline constexpr const char* kFolder = "settings/";

void Read(const nlohmann::json& json, ScenesMap& out);
void Read(const nlohmann::json& json, ComplexitySettings& out);
void Read(const nlohmann::json& json, ComplexityConfig& out);
// {"keys": [{"time", "value", "inTangent", "outTangent"}, ...]}; missing key fields are 0.
void Read(const nlohmann::json& json, Engine::AnimationCurve& out);
// Assets named by the settings are loaded through `read`.
void Read(const nlohmann::json& json, GameSettings& out, const TextReader& read);

// The text of "settings/" + name parsed as JSON; SettingsError when missing or malformed.
nlohmann::json LoadJson(const TextReader& read, const std::string& name);

std::shared_ptr<ScenesMap> LoadScenesMap(const TextReader& read, const std::string& name);
std::shared_ptr<ComplexityConfig> LoadComplexityConfig(const TextReader& read,
                                                       const std::string& name = "ComplexityConfig");
std::shared_ptr<GameSettings> LoadGameSettings(const TextReader& read,
                                               const std::string& name = "GameSettings");

}  // namespace SettingsAssets

}  // namespace Lumenrun
