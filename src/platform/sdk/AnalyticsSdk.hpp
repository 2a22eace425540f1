// What the game relies on of the outside analytics and attribution services. The stand-ins in
// this folder implement these; a real SDK binding would too.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/AnalyticsValue.hpp"

namespace Engine::Sdk {

// The engine's own analytics service: custom events with a text -> value map.
class IEngineAnalytics {
public:
    virtual ~IEngineAnalytics() = default;
    virtual void CustomEvent(std::string_view name, const EventParams& params) = 0;
};

// The install-attribution SDK. The developer key is a secret: implementations never log it.
class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;
    virtual void SetDeveloperKey(std::string_view key) = 0;
    virtual void SetAppId(std::string_view appId) = 0;
    virtual void Init(std::string_view developerKey, std::string_view callbackTarget = {}) = 0;
    virtual void LoadConversionData(std::string_view callbackTarget) = 0;
    virtual void TrackAppLaunch() = 0;
    // May throw when the event cannot be taken.
    virtual void TrackRichEvent(std::string_view name, const std::map<std::string, std::string>& values) = 0;
};

}  // namespace Engine::Sdk
