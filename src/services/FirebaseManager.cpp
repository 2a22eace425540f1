/*
 * Brings Firebase up and turns the SDK's answers into main-thread work. Init copies the settings
 * into a shared block and starts the dependency check, whose answer switches on the chosen modules
 * and may start a fetch. SDK callbacks hold that block instead of the component, so they can
 * finish after it is destroyed; the block's owner pointer tells queued work whether to go on.
 * Awake has to run before Init or a fetch, because it fills in the SDK and queue pointers.
 */
#include "services/FirebaseManager.hpp"

#include <chrono>
#include <ctime>
#include <type_traits>

#include "core/Development.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/AnalyticService.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/GameInitialManager.hpp"

namespace Kelmora::Utils {

using Common::Development;
using Engine::Sdk::DependencyStatus;
using Engine::Sdk::FetchFailureReason;
using Engine::Sdk::FetchTaskResult;
using Engine::Sdk::LastFetchStatus;

namespace {

// The manager's events of one context.
struct FirebaseEvents {
    Engine::Sdk::SdkEvent<bool> dependencyFinish;
    Engine::Sdk::SdkEvent<bool> remoteConfigFetchComplete;
};

// The events live in the context's services apart from the manager, so a listener can subscribe
// before a manager is awake and stays subscribed when one is destroyed.
FirebaseEvents& Events() {
    return Engine::Context::Current().Services().GetOrCreate<FirebaseEvents>();
}

// Formats in UTC whatever the device's time zone. gmtime_r fills the local struct, so no static
// buffer is shared between threads. A four-digit year gives 19 characters, as in 1970-01-01
// 00:00:00 for the Unix epoch, which fits the buffer.
std::string TimeText(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &utc);
    return buffer;
}

}  // namespace

Engine::Sdk::SdkEvent<bool>& FirebaseManager::onCheckFirebaseDependencyFinish() {
    return Events().dependencyFinish;
}

Engine::Sdk::SdkEvent<bool>& FirebaseManager::onRemoteConfigFetchComplete() {
    return Events().remoteConfigFetchComplete;
}

FirebaseManager* FirebaseManager::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<FirebaseManager>() : nullptr;
}

FirebaseManager* FirebaseManager::Instance() {
    FirebaseManager* instance = Current();
    if (instance == nullptr) Engine::Log::Error("FirebaseManager instance is null");
    return instance;
}

void FirebaseManager::Awake() {
    Engine::Services& services = GetContext().Services();
    // The first manager in a context keeps the place. A later one leaves before filling in
    // shared_, so calling Init on it stops at the mainThread test.
    if (FirebaseManager* other = services.Find<FirebaseManager>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<FirebaseManager>(*this);
    shared_->owner = this;
    shared_->sdk = &sdk_;
    shared_->mainThread = &GetContext().MainThread();
    GameTools::AnalyticsHelper::ReportTrackDownloads(*this);
}

void FirebaseManager::OnEnable() {
    // A duplicate turned away by Awake is not the registered manager, so it adds no handlers and a
    // message is not handled twice.
    if (GetContext().Services().Find<FirebaseManager>() != this) return;
    auto& messaging = sdk_.Messaging();
    messaging.SetTokenRegistrationOnInitEnabled(true);
    messageHandler_ =
        messaging.AddMessageReceived([this](const Engine::Sdk::FirebaseMessage& e) { OnMessageReceived(e); });
    // Both handlers capture this, so their ids are kept to remove them before the component goes
    // away.
    tokenHandler_ = messaging.AddTokenReceived([this](const std::string& token) { OnTokenReceived(token); });
}

void FirebaseManager::OnDisable() {
    RemoveMessagingHandlers();
}

void FirebaseManager::OnDestroy() {
    if (enableFirebaseCloudMessage) RemoveMessagingHandlers();
    // Cleared on the main thread, where the queued lambdas also read it, so a plain pointer is
    // enough without a lock.
    shared_->owner = nullptr;
    registration_.Reset();
}

// Zero means no handler is held. Resetting the ids makes a repeated call do nothing, as when
// OnDisable is followed by OnDestroy.
void FirebaseManager::RemoveMessagingHandlers() {
    if (messageHandler_ != 0) sdk_.Messaging().RemoveMessageReceived(messageHandler_);
    if (tokenHandler_ != 0) sdk_.Messaging().RemoveTokenReceived(tokenHandler_);
    messageHandler_ = 0;
    tokenHandler_ = 0;
}

void FirebaseManager::Init() {
    if (shared_->mainThread == nullptr) {
        Engine::Log::Error("FirebaseManager: Init before the component is awake");
        return;
    }
    // These copies are plain fields read on the SDK's thread, so they must be complete before the
    // check starts. Changing the public settings later has no effect until Init runs again.
    shared_->enableAnalytic = enableFirebaseAnalytic;
    shared_->enableCloudMessage = enableFirebaseCloudMessage;
    shared_->enableRemoteConfig = enableFirebaseRemoteConfig;
    shared_->topic = topic;
    shared_->fetchExpireHours = remoteConfigFetchTimeExpire;
    sdk_.App().CheckAndFixDependenciesAsync(
        [shared = shared_](DependencyStatus status) { OnDependencies(shared, status); });
}

// On the SDK's thread.
void FirebaseManager::OnDependencies(const std::shared_ptr<Shared>& shared, DependencyStatus status) {
    // The status is published last, so whoever sees it also sees the log lines and set-up before it.
    if (status != DependencyStatus::Available) {
        Engine::Log::Error("Could not resolve all Firebase dependencies: " +
                           std::string(Engine::Sdk::DependencyStatusName(status)));
        // A failed check ends here: no module is switched on and the finish event is not raised,
        // so callers learn of it only from the status and the log.
        shared->dependencyStatus.store(status);
        return;
    }
    Engine::Log::Info("Kelmora InitializeFirebase");
    if (shared->enableAnalytic) {
        shared->sdk->Analytics().SetAnalyticsCollectionEnabled(true);
        // Stored after the collection call, so a reader who sees true knows that collection has
        // already been requested.
        shared->analyticInitSuccess.store(true);
    }
    if (shared->enableCloudMessage) {
        shared->sdk->Messaging().SubscribeAsync(shared->topic);
        Development::Log("Firebase Messaging Initialized");
    }
    if (shared->enableRemoteConfig) {
        shared->sdk->RemoteConfig().SetDeveloperMode(true);
        // The fetch starts before the finish event is queued, so a quick fetch can have its
        // completion event raised first. Listeners should not count on the order of the two.
        Fetch(shared);
        Development::Log("RemoteConfig configured and ready!");
    }
    shared->dependencyStatus.store(status);
    shared->mainThread->QueueOnMainThread([shared] {
        if (shared->owner == nullptr) return;
        auto& finished = onCheckFirebaseDependencyFinish();
        // The value is true whenever this event is raised, since a failed check has already
        // returned above.
        if (finished.Count() > 0) finished.Raise(true);
    });
}

// The argument is ignored, and this starts the same fetch as start-up does. Call it after Init:
// until then the copied expiry is 0 hours.
void FirebaseManager::FetchRemoteDataData(bool /*isTest*/) {
    Fetch(shared_);
}

void FirebaseManager::Fetch(const std::shared_ptr<Shared>& shared) {
    Development::Log("RemoteConfig Fetching data...");
    // Hours become whole seconds with any fraction cut off: the default 12.0 gives 43200 and 0.5
    // gives 1800.
    const auto expiry = std::chrono::seconds(static_cast<int64_t>(shared->fetchExpireHours * 3600.0));
    shared->sdk->RemoteConfig().FetchAsync(expiry,
                                           [shared](FetchTaskResult result) { OnFetchDone(shared, result); });
}

// On whichever thread the SDK completes the fetch.
void FirebaseManager::OnFetchDone(const std::shared_ptr<Shared>& shared, FetchTaskResult result) {
    // Three task results are folded into one flag: canceled and faulted both stay false and differ
    // only in the log line.
    bool succeeded = false;
    if (result == FetchTaskResult::Canceled)
        Engine::Log::Info("RemoteConfig Fetch canceled.");
    else if (result == FetchTaskResult::Faulted)
        Engine::Log::Info("RemoteConfig Fetch encountered an error.");
    else
        succeeded = true;
    shared->mainThread->QueueOnMainThread([shared, succeeded] {
        if (shared->owner != nullptr) FinishFetch(*shared, succeeded);
    });
}

// Ends both paths by raising the completion event. True means that the fetch task completed, not
// that new values arrived: with a Pending or Failure status nothing is activated, yet listeners
// still get true and read the values already in force.
void FirebaseManager::FinishFetch(Shared& shared, bool succeeded) {
    if (!succeeded) {
        const Lumenrun::GameInitialManager* manager = Lumenrun::GameInitialManager::Current();
        const auto* settings = manager != nullptr ? manager->InitSettingData() : nullptr;
        // Missing setting data counts as logging enabled, so the error line is left out only when
        // the settings turn it off.
        if (settings == nullptr || settings->enable_log_analytics)
            Development::Log("Firebase RemoteConfig Fetch Error");
        onRemoteConfigFetchComplete().Raise(false);
        return;
    }
    Development::Log(
        "Firebase RemoteConfig Fetch completed successfully!, Developer to do with Firebase Remote Config "
        "Here");
    auto& config = shared.sdk->RemoteConfig();
    const Engine::Sdk::ConfigInfo info = config.Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Pending:
            Development::Log("RemoteConfig Latest Fetch call still pending.");
            break;
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                Development::Log("RemoteConfig Fetch throttled until " + TimeText(info.throttledEndTime));
            else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                Development::Log("RemoteConfig Fetch failed for unknown reason");
            break;
        case LastFetchStatus::Success:
            // Fetched values do not answer reads until they are activated, so this has to come
            // before the event that makes listeners read them.
            config.ActivateFetched();
            Development::Log("RemoteConfig Remote data loaded and ready (last fetch time " +
                             TimeText(info.fetchTime) + ").");
            break;
    }
    onRemoteConfigFetchComplete().Raise(true);
}

void FirebaseManager::LogEvent(std::string_view eventName) {
    try {
        // The name check sits inside the try, so an exception from it is logged like one from the
        // SDK.
        sdk_.Analytics().LogEvent(ValidateFirebaseName(eventName));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Firebase LogEvent Exception:") + e.what());
    }
}

// Sends the name and parameters as given. The map overload below applies the name rule before
// calling it; direct callers must pass names that already fit.
void FirebaseManager::LogEvent(std::string_view eventName, const std::vector<Engine::Sdk::Parameter>& para) {
    try {
        sdk_.Analytics().LogEvent(eventName, para);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Firebase LogEvent Exception:") + e.what());
    }
}

void FirebaseManager::LogEvent(std::string_view eventName, const Engine::Sdk::EventParams& para) {
    const std::string name = ValidateFirebaseName(eventName);
    if (para.Empty()) {
        LogEvent(name);
        return;
    }
    // ConvertParameters returns a vector, so this picks the overload above and does not call
    // itself.
    LogEvent(name, ConvertParameters(para));
}

// Keeps the map's iteration order and merges nothing, so two keys that turn into the same valid
// name both go out. Widening a float shows its rounding: 0.1f is sent as about 0.100000001.
std::vector<Engine::Sdk::Parameter> FirebaseManager::ConvertParameters(const Engine::Sdk::EventParams& para) {
    std::vector<Engine::Sdk::Parameter> out;
    out.reserve(para.Size());
    for (const auto& [key, value] : para) {
        std::string name = ValidateFirebaseName(key);
        if (const auto* whole = std::get_if<int64_t>(&value))
            out.emplace_back(std::move(name), *whole);
        else if (const auto* single = std::get_if<float>(&value))
            out.emplace_back(std::move(name), static_cast<double>(*single));
        else if (const auto* real = std::get_if<double>(&value))
            out.emplace_back(std::move(name), *real);
        else
            out.emplace_back(std::move(name), Engine::Sdk::ValueText(value));
    }
    return out;
}

// Keeps only the low 32 bits of the 64-bit value, so 4294967297 reads as 1. Use the long read
// where a value may be out of range.
int32_t FirebaseManager::GetIntValueRemoteConfig(std::string_view name) const {
    return static_cast<int32_t>(GetLongValueRemoteConfig(name));
}

// A float holds about seven digits, so 16777217 reads as 16777216.
float FirebaseManager::GetFloatValueRemoteConfig(std::string_view name) const {
    return static_cast<float>(GetDoubleValueRemoteConfig(name));
}

std::string FirebaseManager::GetStringValueRemoteConfig(std::string_view name) const {
    return sdk_.RemoteConfig().GetValue(name).StringValue();
}

bool FirebaseManager::GetBoolValueRemoteConfig(std::string_view name) const {
    return sdk_.RemoteConfig().GetValue(name).BooleanValue();
}

int64_t FirebaseManager::GetLongValueRemoteConfig(std::string_view name) const {
    return sdk_.RemoteConfig().GetValue(name).LongValue();
}

double FirebaseManager::GetDoubleValueRemoteConfig(std::string_view name) const {
    return sdk_.RemoteConfig().GetValue(name).DoubleValue();
}

// Firebase answers with these defaults for keys that have no activated remote value.
void FirebaseManager::SetDefaultValues(const std::map<std::string, Engine::Sdk::AnalyticsValue>& defaults) {
    sdk_.RemoteConfig().SetDefaults(defaults);
}

void FirebaseManager::DisplayAllKeys() const {
    Engine::Log::Info("RemoteConfig Current Keys:");
    for (const auto& key : sdk_.RemoteConfig().Keys()) Engine::Log::Info("Firebase Remotes Key:" + key);
}

void FirebaseManager::OnMessageReceived(const Engine::Sdk::FirebaseMessage& e) {
    // A data-only message carries no notification, so title and body are logged only when one is
    // present.
    if (e.notification) {
        Engine::Log::Info("title: " + e.notification->title);
        Engine::Log::Info("body: " + e.notification->body);
    }
    if (!e.from.empty()) Engine::Log::Info("from: " + e.from);
    if (!e.link.empty()) Engine::Log::Info("link: " + e.link);
    if (!e.data.empty()) {
        Engine::Log::Info("data:");
        for (const auto& [key, value] : e.data) Engine::Log::Info("  " + key + ": " + value);
    }
}

void FirebaseManager::OnTokenReceived(const std::string& /*token*/) {
    // The token identifies the device for push messages: never written to the log.
    Engine::Log::Info("Firebase Received Registration Token: ");
}

}  // namespace Kelmora::Utils
