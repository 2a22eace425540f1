// The remote-configuration and analytics service: starts the Firebase SDK (dependency check,
// then analytics, cloud messaging and remote config), logs events under Firebase's name rule,
// fetches and activates remote configuration and answers typed reads, handles push messages.
// One instance per context (`Instance`), registered in the context's services while it exists;
// while it lives it reports the song downloads of its context (AnalyticsHelper::ReportTrackDownloads).
//
// Threads: the SDK answers the dependency check and the fetch on threads of its own; the work
// done there only stores the status, switches modules on, starts the fetch and classifies its
// result. Everything that touches the game (the two notifications, the fetch's outcome logging,
// activation) is queued on the main-thread queue. Queued work of a manager destroyed meanwhile
// does nothing.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "platform/sdk/FirebaseSdk.hpp"
#include "platform/sdk/SdkEvent.hpp"

namespace Kelmora::Utils {

class FirebaseManager : public Engine::Component {
public:
    explicit FirebaseManager(Engine::Sdk::IFirebaseSdk& sdk) : sdk_(sdk) {}

    // The live manager, or null (then the error "FirebaseManager instance is null" is logged).
    static FirebaseManager* Instance();
    // The one of the current engine context, or null.
    static FirebaseManager* Current();

    // The current engine context's events (throw std::logic_error without one). Raised on the
    // main thread, in subscription order.
    static Engine::Sdk::SdkEvent<bool>& onCheckFirebaseDependencyFinish();
    static Engine::Sdk::SdkEvent<bool>& onRemoteConfigFetchComplete();

    // Set up in the scene.
    bool enableFirebaseCloudMessage = true;
    bool enableFirebaseRemoteConfig = true;
    bool enableFirebaseAnalytic = true;
    float remoteConfigFetchTimeExpire = 12.0f;  // hours
    std::string topic = "TestTopic";

    void Init();
    bool IsFirebaseAnalyticInitSuccess() const { return shared_->analyticInitSuccess.load(); }
    // The dependency check's answer once its log line and the SDK set-up it starts are done;
    // `UnavailableOther` until then.
    Engine::Sdk::DependencyStatus GetDependencyStatus() const { return shared_->dependencyStatus.load(); }

    void LogEvent(std::string_view eventName);
    void LogEvent(std::string_view eventName, const std::vector<Engine::Sdk::Parameter>& para);
    void LogEvent(std::string_view eventName, const Engine::Sdk::EventParams& para);
    // The map's parameters under the name rule: 64-bit whole numbers stay whole numbers, float and
    // double values become doubles, anything else the value's text.
    static std::vector<Engine::Sdk::Parameter> ConvertParameters(const Engine::Sdk::EventParams& para);

    void FetchRemoteDataData(bool isTest);
    // Typed reads of the current value; a value that does not convert raises
    // Engine::Sdk::RemoteConfigFormatError.
    int32_t GetIntValueRemoteConfig(std::string_view name) const;
    float GetFloatValueRemoteConfig(std::string_view name) const;
    std::string GetStringValueRemoteConfig(std::string_view name) const;
    bool GetBoolValueRemoteConfig(std::string_view name) const;
    // Narrowing-free reads for the start-up's copy step.
    int64_t GetLongValueRemoteConfig(std::string_view name) const;
    double GetDoubleValueRemoteConfig(std::string_view name) const;
    void SetDefaultValues(const std::map<std::string, Engine::Sdk::AnalyticsValue>& defaults);
    void DisplayAllKeys() const;

    virtual void OnMessageReceived(const Engine::Sdk::FirebaseMessage& e);
    virtual void OnTokenReceived(const std::string& token);
    void InitFirebaseProperties() {}

    Engine::Sdk::IFirebaseSdk& Sdk() { return sdk_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // What the SDK's threads see: copied settings and the results they store.
    struct Shared {
        Engine::DoOnMainThread* mainThread = nullptr;
        Engine::Sdk::IFirebaseSdk* sdk = nullptr;
        std::atomic<Engine::Sdk::DependencyStatus> dependencyStatus{
            Engine::Sdk::DependencyStatus::UnavailableOther};
        std::atomic<bool> analyticInitSuccess{false};
        bool enableAnalytic = false;
        bool enableCloudMessage = false;
        bool enableRemoteConfig = false;
        std::string topic;
        double fetchExpireHours = 0;
        FirebaseManager* owner = nullptr;  // main thread only; null once destroyed
    };

    static void OnDependencies(const std::shared_ptr<Shared>& shared, Engine::Sdk::DependencyStatus status);
    static void Fetch(const std::shared_ptr<Shared>& shared);
    static void OnFetchDone(const std::shared_ptr<Shared>& shared, Engine::Sdk::FetchTaskResult result);
    static void FinishFetch(Shared& shared, bool succeeded);
    void RemoveMessagingHandlers();

    Engine::ServiceRegistration registration_;  // while alive, in its context's services

    Engine::Sdk::IFirebaseSdk& sdk_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    Engine::Sdk::IFirebaseMessaging::HandlerId messageHandler_ = 0;
    Engine::Sdk::IFirebaseMessaging::HandlerId tokenHandler_ = 0;
};

}  // namespace Kelmora::Utils
