// The analytics router used by the ad mediator: logs an event to the engine's analytics service,
// to Firebase Analytics (through FirebaseManager, once it is ready) and to the attribution SDK
// (once started), as an ANALYTIC_MODULE value chooses. One instance per context (`Instance`),
// registered in the context's services while it exists. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "platform/sdk/AnalyticsSdk.hpp"
#include "services/CustomEvent.hpp"

namespace Kelmora::Utils {

enum class ANALYTIC_MODULE : int32_t {
    ALL = 0,
    ORVIK = 1,
    FIREBASE = 2,
    APPSFLYER = 3,
    FACEBOOK = 4,
    ORVIK_FIREBASE = 5,
    ORVIK_APPFLYER = 6,
    ORVIK_FACEBOOK = 7,
    ORVIK_FIREBASE_APPSFLYER = 8,
    ORVIK_APPFLYER_FACEBOOK = 9,
    ORVIK_FACEBOOK_FIREBASE = 10,
    ALL_EXCLUDE_APPSFLYER = 11,
};

struct AnalyticDestinations {
    bool engine = false;
    bool firebase = false;
    bool appsflyer = false;
    friend bool operator==(const AnalyticDestinations&, const AnalyticDestinations&) = default;
};

// The routing table; a value outside it goes everywhere.
AnalyticDestinations DestinationsOf(ANALYTIC_MODULE module);

// Firebase's name rule: every space and hyphen becomes an underscore; nothing else changes.
std::string ValidateFirebaseName(std::string_view name);

class AnalyticService : public Engine::Component {
public:
    AnalyticService(Engine::Sdk::IEngineAnalytics& engineAnalytics, Engine::Sdk::IAttributionSdk& attribution)
        : engineAnalytics_(engineAnalytics), attribution_(attribution) {}

    // The live service, or null (then the error "AnalyticService instance is null" is logged).
    static AnalyticService* Instance();
    // The one of the current engine context, or null.
    static AnalyticService* Current();

    void LogEvent(std::string_view customEventName, const std::optional<Engine::Sdk::EventParams>& eventData,
                  ANALYTIC_MODULE type);
    void AppsFlyerLogEvent(std::string_view eventName, const std::optional<Engine::Sdk::EventParams>& para);
    // Logs the record with ALL_EXCLUDE_APPSFLYER.
    void OnAnalyticLogEvent(const CustomEvent& obj);

    bool IsInitAppFlyerSuccess() const { return isInitAppFlyerSuccess; }
    void SetIsInitAppFlyerSuccess(bool value) { isInitAppFlyerSuccess = value; }

    bool isShowDebugLog = true;
    bool isEnableAnalytics = true;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::ServiceRegistration registration_;  // while alive, in its context's services

    Engine::Sdk::IEngineAnalytics& engineAnalytics_;
    Engine::Sdk::IAttributionSdk& attribution_;
    bool isInitAppFlyerSuccess = false;
    std::map<std::string, std::string> paraConvert;
};

}  // namespace Kelmora::Utils
