// The set of local outside-service stand-ins of one engine context: the analytics record
// (`analytics.jsonl` in the data folder, timed by the engine's real time), the engine analytics
// service, Firebase, attribution, the ad network (ticked by the frame loop with real time) and
// the user-properties tracker (in the context's preferences), the native bridge with the house-ads
// plugin stand-in, the device information (its advertising id is the ad network's) and the
// desktop notifications ("notifications.json" in the data folder, shown through the given
// desktop notifier, none by default; icons "icons/NAME.svg" among the assets). Settings come from
// the context's assets: "settings/AdNetwork.json" and "settings/Firebase.json".
//
// The host creates it after the context and destroys it before the context. Its destructor first
// destroys every game object of the context (their OnDisable/OnDestroy may still call the
// stand-ins), then joins the stand-ins' worker threads. Game code receives the interfaces it needs
// (`IAdNetworkSdk`, `IFirebaseSdk`, ...), never the stand-ins themselves.
#pragma once

#include <memory>

#include "platform/sdk/AnalyticsRecorder.hpp"
#include "platform/sdk/DeviceInfo.hpp"
#include "platform/sdk/LocalAdNetwork.hpp"
#include "platform/sdk/LocalAnalytics.hpp"
#include "platform/sdk/LocalFirebase.hpp"
#include "platform/sdk/LocalHouseAdsPlugin.hpp"
#include "platform/sdk/LocalNotifications.hpp"
#include "platform/sdk/NativeBridge.hpp"
#include "platform/sdk/UserPropertiesTracker.hpp"

namespace Engine {
class Context;
}

namespace Engine::Sdk {

class LocalSdks {
public:
    explicit LocalSdks(Context& context);
    LocalSdks(Context& context, AdNetworkSettings adNetwork, LocalFirebaseSettings firebase,
              std::unique_ptr<IDesktopNotifier> notifier = nullptr);
    ~LocalSdks();
    LocalSdks(const LocalSdks&) = delete;
    LocalSdks& operator=(const LocalSdks&) = delete;

    AnalyticsRecorder& Recorder() { return recorder_; }
    LocalEngineAnalytics& EngineAnalytics() { return engineAnalytics_; }
    LocalFirebase& Firebase() { return *firebase_; }
    LocalAttribution& Attribution() { return attribution_; }
    LocalAdNetwork& AdNetwork() { return adNetwork_; }
    UserPropertiesTracker& Tracker() { return tracker_; }
    LocalNativeBridge& NativeBridge() { return nativeBridge_; }
    LocalHouseAdsPlugin& HouseAdsPlugin() { return houseAds_; }
    SystemDevice& Device() { return device_; }
    DesktopNotifications& Notifications() { return *notifications_; }

private:
    Context& context_;
    AnalyticsRecorder recorder_;
    LocalEngineAnalytics engineAnalytics_;
    LocalAttribution attribution_;
    LocalAdNetwork adNetwork_;
    UserPropertiesTracker tracker_;
    std::unique_ptr<LocalFirebase> firebase_;
    LocalNativeBridge nativeBridge_;
    LocalHouseAdsPlugin houseAds_;
    SystemDevice device_;
    std::unique_ptr<IDesktopNotifier> notifier_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::shared_ptr<LocalAdNetwork*> tickTarget_;  // the frame hook holds it weakly
};

}  // namespace Engine::Sdk
