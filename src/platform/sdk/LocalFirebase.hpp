// The local stand-in for the Firebase SDK (dependency check, analytics, cloud messaging, remote
// config), configured by `assets/settings/Firebase.json`:
//
//     {"dependency_status": "available", "remote_config_source": "RemoteConfig.json"}
//
// - The dependency check answers the configured status on a worker thread.
// - Analytics records each event to the analytics record with destination "firebase" while
//   collection is switched on (it starts off; the game switches it on once the SDK is ready).
// - Remote config: registered defaults; `FetchAsync` reads the configured source — an http(s) or
//   file address, or a path (relative paths are taken from the settings file's folder) — through
//   a web request (its transfer runs on the request's worker thread). The answer must be a JSON
//   object of key -> text, number or bool; a transport error or another answer faults the task.
//   A fetch within the cache expiry of the last successful one answers from the cache unless
//   developer mode is on. The fetch callback runs on the main thread once the transfer is done.
// - Messaging: topic subscriptions are kept; with token registration at start on, the first
//   token handler receives a token made on a worker thread; messages and tokens are delivered
//   through the main-thread queue. The token is never logged. An on-demand request
//   (`RequestTokenAsync`) answers the device's token (made once, on a worker thread) through the
//   same queue; `SetTokenRequestFails` makes the next requests answer none.
// - Tests script the next fetch (`ScriptNextFetch`), the dependency status and incoming messages.
// Destroying the stand-in joins its worker threads and aborts a running fetch; nothing it queued
// runs afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sdk/AnalyticsRecorder.hpp"
#include "platform/sdk/FirebaseSdk.hpp"

namespace Engine {
class DoOnMainThread;
class WebRequest;
}  // namespace Engine

namespace Engine::Sdk {

struct LocalFirebaseSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    std::string remoteConfigSource;  // address or path; empty: every fetch faults

    // Missing fields keep the values above; a missing or malformed file is logged as a warning.
    static LocalFirebaseSettings Load(const std::filesystem::path& file);
};

// A scripted outcome for the next fetch, in place of reading the source.
struct FetchScript {
    FetchTaskResult result = FetchTaskResult::Completed;
    // For a completed task: the status the SDK then reports (Success activates nothing by itself;
    // the values below become the fetched values).
    LastFetchStatus status = LastFetchStatus::Success;
    FetchFailureReason reason = FetchFailureReason::Invalid;
    std::map<std::string, std::string> values;
};

class LocalFirebase final : public IFirebaseSdk,
                            private IFirebaseApp,
                            private IFirebaseAnalytics,
                            private IFirebaseMessaging,
                            private IRemoteConfig {
public:
    LocalFirebase(LocalFirebaseSettings settings, AnalyticsRecorder& recorder, DoOnMainThread& mainThread);
    ~LocalFirebase() override;
    LocalFirebase(const LocalFirebase&) = delete;
    LocalFirebase& operator=(const LocalFirebase&) = delete;

    IFirebaseApp& App() override { return *this; }
    IFirebaseAnalytics& Analytics() override { return *this; }
    IFirebaseMessaging& Messaging() override { return *this; }
    IRemoteConfig& RemoteConfig() override { return *this; }

    // The values of a remote-configuration answer (a JSON object; nested and null members are
    // left out, the others kept as text); none when it is no JSON object.
    static std::optional<std::map<std::string, std::string>> ParseRemoteConfigAnswer(const std::string& body);

    // Scripting and inspection.
    void SetDependencyStatus(DependencyStatus status);
    void ScriptNextFetch(FetchScript script);
    void SetRemoteConfigSource(std::string source);
    void DeliverMessage(FirebaseMessage message);
    bool AnalyticsCollectionEnabled() const { return collection_.load(); }
    bool DeveloperMode() const;
    std::vector<std::string> SubscribedTopics() const;
    std::string Token() const;
    void SetTokenRequestFails(bool fails);
    int FetchCount() const;

private:
    // IFirebaseApp
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    // IFirebaseAnalytics
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, const std::vector<Parameter>& parameters) override;
    // IFirebaseMessaging
    void SetTokenRegistrationOnInitEnabled(bool enabled) override;
    void SubscribeAsync(std::string_view topic) override;
    HandlerId AddMessageReceived(MessageHandler handler) override;
    void RemoveMessageReceived(HandlerId id) override;
    HandlerId AddTokenReceived(TokenHandler handler) override;
    void RemoveTokenReceived(HandlerId id) override;
    void RequestTokenAsync(TokenRequestHandler done) override;
    // IRemoteConfig
    void SetDeveloperMode(bool enabled) override;
    void SetDefaults(const std::map<std::string, AnalyticsValue>& defaults) override;
    void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(FetchTaskResult)> done) override;
    bool ActivateFetched() override;
    ConfigInfo Info() const override;
    ConfigValue GetValue(std::string_view key) const override;
    std::vector<std::string> Keys() const override;

    void StartFetch(std::chrono::seconds cacheExpiration, std::function<void(FetchTaskResult)> done);
    void FinishFetch(const std::string& error, const std::string& body,
                     const std::function<void(FetchTaskResult)>& done);
    // Keeps a successful fetch's values until they are activated; call with the mutex held.
    void StoreFetched(const std::map<std::string, std::string>& values);
    void QueueMain(std::function<void()> action);
    void SpawnWorker(std::function<void()> work);

    LocalFirebaseSettings settings_;
    AnalyticsRecorder& recorder_;
    DoOnMainThread& mainThread_;
    std::shared_ptr<LocalFirebase*> self_;  // queued actions hold it weakly

    mutable std::mutex mutex_;
    std::atomic<bool> collection_{false};
    bool developerMode_ = false;
    bool tokenRegistration_ = false;
    std::vector<std::string> topics_;
    std::string token_;
    bool tokenRequested_ = false;
    bool tokenRequestFails_ = false;
    HandlerId nextHandler_ = 1;
    std::vector<std::pair<HandlerId, MessageHandler>> messageHandlers_;
    std::vector<std::pair<HandlerId, TokenHandler>> tokenHandlers_;
    std::map<std::string, std::string, std::less<>> defaults_;
    std::map<std::string, std::string, std::less<>> fetched_;
    std::map<std::string, std::string, std::less<>> active_;
    bool fetchedPending_ = false;
    ConfigInfo info_;
    std::optional<std::chrono::steady_clock::time_point> lastSuccess_;
    std::optional<FetchScript> script_;
    int fetchCount_ = 0;
    std::unique_ptr<WebRequest> request_;  // main thread only

    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace Engine::Sdk
