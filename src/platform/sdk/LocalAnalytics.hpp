// Stand-ins for the engine's analytics service and the install-attribution SDK. Both write what
// they receive to the analytics record, with the destinations "engine" and "appsflyer".
//
// Attribution: events count only once the SDK has been initialised with a non-empty developer
// key; before that (or with an empty key, reported once as a warning) they are dropped. The key is kept in
// memory only, never logged or recorded.
#pragma once

#include <mutex>
#include <string>

#include "platform/sdk/AnalyticsRecorder.hpp"
#include "platform/sdk/AnalyticsSdk.hpp"

namespace Engine::Sdk {

class LocalEngineAnalytics final : public IEngineAnalytics {
public:
    explicit LocalEngineAnalytics(AnalyticsRecorder& recorder) : recorder_(recorder) {}
    void CustomEvent(std::string_view name, const EventParams& params) override;

private:
    AnalyticsRecorder& recorder_;
};

class LocalAttribution final : public IAttributionSdk {
public:
    explicit LocalAttribution(AnalyticsRecorder& recorder) : recorder_(recorder) {}

    void SetDeveloperKey(std::string_view key) override;
    void SetAppId(std::string_view appId) override;
    void Init(std::string_view developerKey, std::string_view callbackTarget = {}) override;
    void LoadConversionData(std::string_view callbackTarget) override;
    void TrackAppLaunch() override;
    void TrackRichEvent(std::string_view name, const std::map<std::string, std::string>& values) override;

    bool Started() const;
    std::string AppId() const;
    std::string ConversionTarget() const;

private:
    AnalyticsRecorder& recorder_;
    mutable std::mutex mutex_;
    std::string developerKey_;
    std::string appId_;
    std::string conversionTarget_;
    bool started_ = false;
};

}  // namespace Engine::Sdk
