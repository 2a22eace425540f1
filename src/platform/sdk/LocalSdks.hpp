// The set of local outside-service stand-ins of one engine context: the analytics record
// (`analytics.jsonl` in the data folder, timed by the engine's real time), the engine analytics
// service, Firebase, attribution, the ad network (ticked by the frame loop with real time) and
// the user-properties tracker (in the context's preferences). Settings come from the context's
// assets: "settings/AdNetwork.json" and "settings/Firebase.json".
//
// The host creates it after the context and destroys it before the context. Its destructor first
// destroys every game object of the context (their OnDisable/OnDestroy may still call the
// stand-ins), then joins the stand-ins' worker threads. Game code receives the interfaces it needs
// (`IAdNetworkSdk`, `IFirebaseSdk`, ...), never the stand-ins themselves.
#pragma once

#include <memory>

#include "platform/sdk/AnalyticsRecorder.hpp"
#include "platform/sdk/LocalAdNetwork.hpp"
#include "platform/sdk/LocalAnalytics.hpp"
#include "platform/sdk/LocalFirebase.hpp"
#include "platform/sdk/UserPropertiesTracker.hpp"

namespace Engine {
class Context;
}

namespace Engine::Sdk {

class LocalSdks {
public:
    explicit LocalSdks(Context& context);
    LocalSdks(Context& context, AdNetworkSettings adNetwork, LocalFirebaseSettings firebase);
    ~LocalSdks();
    LocalSdks(const LocalSdks&) = delete;
    LocalSdks& operator=(const LocalSdks&) = delete;

    AnalyticsRecorder& Recorder() { return recorder_; }
    LocalEngineAnalytics& EngineAnalytics() { return engineAnalytics_; }
    LocalFirebase& Firebase() { return *firebase_; }
    LocalAttribution& Attribution() { return attribution_; }
    LocalAdNetwork& AdNetwork() { return adNetwork_; }
    UserPropertiesTracker& Tracker() { return tracker_; }

private:
    Context& context_;
    AnalyticsRecorder recorder_;
    LocalEngineAnalytics engineAnalytics_;
    LocalAttribution attribution_;
    LocalAdNetwork adNetwork_;
    UserPropertiesTracker tracker_;
    std::unique_ptr<LocalFirebase> firebase_;
    std::shared_ptr<LocalAdNetwork*> tickTarget_;  // the frame hook holds it weakly
};

}  // namespace Engine::Sdk
