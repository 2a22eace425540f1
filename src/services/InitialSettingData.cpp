#include "services/InitialSettingData.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/Log.hpp"

namespace Lumenrun {

namespace {

// A member of another type keeps the field's default; the warning names the member, never its value.
void WrongType(const char* name, const char* type) {
    Engine::Log::Warning(std::string("Build setting ") + name + " is not a " + type +
                         "; its default is used");
}

void Read(const nlohmann::json& json, const char* name, std::string& field) {
    const auto it = json.find(name);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_string()) return WrongType(name, "text");
    field = it->get<std::string>();
}

void Read(const nlohmann::json& json, const char* name, bool& field) {
    const auto it = json.find(name);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_boolean()) return WrongType(name, "bool");
    field = it->get<bool>();
}

}  // namespace

std::optional<InitialSettingData> InitialSettingData::FromJson(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's own message quotes the text it read, which may be a key.
        throw std::runtime_error("Build settings are not valid JSON (at byte " + std::to_string(e.byte) +
                                 ")");
    } catch (const nlohmann::json::exception&) {
        // A number out of range (found by fuzzing): also no valid settings, said without the text.
        throw std::runtime_error("Build settings are not valid JSON (a number out of range)");
    }
    if (json.is_null()) return std::nullopt;
    if (!json.is_object()) throw std::runtime_error("Build settings are not a JSON object");
    InitialSettingData data;
    Read(json, "ironsrc_android_key", data.ironsrc_android_key);
    Read(json, "ironsrc_ios_key", data.ironsrc_ios_key);
    Read(json, "is_banner_active", data.is_banner_active);
    Read(json, "is_intertitial_reward_active", data.is_intertitial_reward_active);
    Read(json, "appsflyer_dev_key", data.appsflyer_dev_key);
    Read(json, "appsflyer_ios_itune_app_id", data.appsflyer_ios_itune_app_id);
    Read(json, "enable_appsflyer", data.enable_appsflyer);
    Read(json, "enable_log_analytics", data.enable_log_analytics);
    Read(json, "ios_team_developer_id", data.ios_team_developer_id);
    Read(json, "store_url", data.store_url);
    return data;
}

}  // namespace Lumenrun
