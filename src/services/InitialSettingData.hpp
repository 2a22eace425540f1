#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Lumenrun {

// The build settings record: keys of the outside services and a few switches. The two keys are
// deployment secrets: never logged.
struct InitialSettingData {
    std::string ironsrc_android_key;
    std::string ironsrc_ios_key;
    bool is_banner_active = true;
    bool is_intertitial_reward_active = true;
    std::string appsflyer_dev_key;
    std::string appsflyer_ios_itune_app_id;
    bool enable_appsflyer = true;
    bool enable_log_analytics = true;
    std::string ios_team_developer_id;
    // The address of the game's store page, appended to a shared score (none: not appended).
    std::string store_url;

    // The record of a JSON object: members named as the fields, absent or null ones keep the
    // defaults, others are ignored. A member of the wrong type keeps its default too, with a
    // warning naming the member (never its value). Empty text (or only blanks) and "null" give
    // none. Text that is not JSON or JSON that is not an object throws std::runtime_error with
    // the reason (never the values).
    static std::optional<InitialSettingData> FromJson(std::string_view text);

    bool operator==(const InitialSettingData&) const = default;
};

}  // namespace Lumenrun
