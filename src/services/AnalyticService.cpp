/*
 * Sends one event to up to three destinations: the engine's analytics, Firebase and the
 * attribution SDK. LogEvent checks the master switch, writes the optional debug log, turns the
 * module value into three flags and then calls the flagged destinations in turn. Firebase is
 * skipped until its manager reports that analytics are ready, and the attribution SDK until
 * isInitAppFlyerSuccess is set; skipped events are not kept for later. The service registers
 * itself in Awake, and Current finds it there until OnDestroy.
 */
#include "services/AnalyticService.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/FirebaseManager.hpp"

namespace Kelmora::Utils {

// The braces fill engine, firebase and appsflyer in that order, so ORVIK_APPFLYER gives {true,
// false, true}: the engine and the attribution SDK, but not Firebase.
AnalyticDestinations DestinationsOf(ANALYTIC_MODULE module) {
    switch (module) {
        case ANALYTIC_MODULE::ORVIK:
            return {true, false, false};
        case ANALYTIC_MODULE::FIREBASE:
            return {false, true, false};
        case ANALYTIC_MODULE::APPSFLYER:
            return {false, false, true};
        case ANALYTIC_MODULE::ORVIK_FIREBASE:
            return {true, true, false};
        case ANALYTIC_MODULE::ORVIK_APPFLYER:
            return {true, false, true};
        case ANALYTIC_MODULE::ORVIK_FACEBOOK:
            return {false, false, false};
        case ANALYTIC_MODULE::ORVIK_APPFLYER_FACEBOOK:
            return {true, false, true};
        case ANALYTIC_MODULE::ORVIK_FACEBOOK_FIREBASE:
        case ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER:
            return {true, true, false};
        case ANALYTIC_MODULE::ALL:
        case ANALYTIC_MODULE::FACEBOOK:
        case ANALYTIC_MODULE::ORVIK_FIREBASE_APPSFLYER:
            return {true, true, true};
    }
    // An enum with a fixed underlying type can hold a number that has no enumerator, such as 12
    // from a cast, and such a value ends up here.
    return {true, true, true};
}

// For example, "level-up now" becomes "level_up_now". LogEvent applies this to the event name
// only, not to the parameter keys.
std::string ValidateFirebaseName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == ' ' || c == '-') c = '_';
    return out;
}

AnalyticService* AnalyticService::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<AnalyticService>() : nullptr;
}

AnalyticService* AnalyticService::Instance() {
    AnalyticService* instance = Current();
    if (instance == nullptr) Engine::Log::Error("AnalyticService instance is null");
    return instance;
}

void AnalyticService::Awake() {
    Engine::Services& services = GetContext().Services();
    // A second service in the same context removes itself without registering, so the first stays
    // the one that Current finds.
    if (AnalyticService* other = services.Find<AnalyticService>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<AnalyticService>(*this);
}

void AnalyticService::OnDestroy() {
    registration_.Reset();
}

void AnalyticService::LogEvent(std::string_view customEventName,
                               const std::optional<Engine::Sdk::EventParams>& eventData,
                               ANALYTIC_MODULE type) {
    if (!isEnableAnalytics) return;
    if (isShowDebugLog) {
        Engine::Log::Info("==========EVENT NAME: " + std::string(customEventName) + "=========");
        if (eventData) {
            const std::string stars(72, '*');
            Engine::Log::Info(stars);
            for (const auto& [key, value] : *eventData)
                Engine::Log::Info("PARA NAME: " + key + " - PARA VALUE: " + Engine::Sdk::ValueText(value));
            Engine::Log::Info(stars);
        }
    }
    const AnalyticDestinations to = DestinationsOf(type);
    if (to.engine)
        engineAnalytics_.CustomEvent(customEventName, eventData ? *eventData : Engine::Sdk::EventParams{});
    if (to.firebase) {
        FirebaseManager* firebase = FirebaseManager::Current();
        if (firebase != nullptr && firebase->IsFirebaseAnalyticInitSuccess()) {
            const std::string name = ValidateFirebaseName(customEventName);
            // Missing data and an empty parameter list are different cases: only missing data
            // takes the overload without parameters.
            if (eventData)
                firebase->LogEvent(name, *eventData);
            else
                firebase->LogEvent(name);
        }
    }
    if (to.appsflyer) AppsFlyerLogEvent(customEventName, eventData);
}

void AnalyticService::AppsFlyerLogEvent(std::string_view eventName,
                                        const std::optional<Engine::Sdk::EventParams>& para) {
    if (!isInitAppFlyerSuccess) return;
    if (para) {
        // The map is a member reused between events, so keys left from the previous event must go
        // first, or they would be sent again with this one.
        paraConvert.clear();
        for (const auto& [key, value] : *para) paraConvert[key] = Engine::Sdk::ValueText(value);
        attribution_.TrackRichEvent(eventName, paraConvert);
        return;
    }
    try {
        attribution_.TrackRichEvent(eventName, {{"test", "test"}});
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("AF TrackRichEvent messageError: ") + e.what());
    }
}

void AnalyticService::OnAnalyticLogEvent(const CustomEvent& obj) {
    LogEvent(obj.eventName, obj.eventParams, ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER);
}

}  // namespace Kelmora::Utils
