/*
 * Forwards analytics events to an AnalyticsRecorder, adding a destination label. Engine events go
 * straight through, while attribution events pass a started flag that Init sets from the developer
 * key. The key, app id and callback target sit behind one mutex, which is released before the
 * recorder is called.
 */
#include "platform/sdk/LocalAnalytics.hpp"

#include "platform/engine/Log.hpp"

namespace Engine::Sdk {

void LocalEngineAnalytics::CustomEvent(std::string_view name, const EventParams& params) {
    recorder_.Record("engine", name, ParamsJson(params));
}

void LocalAttribution::SetDeveloperKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    developerKey_ = key;
}

void LocalAttribution::SetAppId(std::string_view appId) {
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

void LocalAttribution::Init(std::string_view developerKey, std::string_view callbackTarget) {
    std::lock_guard lock(mutex_);
    // Empty arguments keep what the setters stored earlier, so SetDeveloperKey followed by Init
    // with an empty key still starts.
    if (!developerKey.empty()) developerKey_ = developerKey;
    if (!callbackTarget.empty()) conversionTarget_ = callbackTarget;
    // SetDeveloperKey alone does not start tracking; this flag changes here and nowhere else.
    started_ = !developerKey_.empty();
    if (!started_) Log::Warning("Attribution: no developer key configured; events are not sent");
}

void LocalAttribution::LoadConversionData(std::string_view callbackTarget) {
    std::lock_guard lock(mutex_);
    // Unlike Init, this stores an empty target too, replacing an earlier one.
    conversionTarget_ = callbackTarget;
}

void LocalAttribution::TrackAppLaunch() {
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
    }
    recorder_.Record("appsflyer", "app_launch", nlohmann::ordered_json::object());
}

void LocalAttribution::TrackRichEvent(std::string_view name,
                                      const std::map<std::string, std::string>& values) {
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
    }
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) params[key] = value;
    recorder_.Record("appsflyer", name, params);
}

bool LocalAttribution::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string LocalAttribution::AppId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

std::string LocalAttribution::ConversionTarget() const {
    std::lock_guard lock(mutex_);
    return conversionTarget_;
}

}  // namespace Engine::Sdk
