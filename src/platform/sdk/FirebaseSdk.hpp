// What the game relies on of the Firebase SDK: the dependency check, analytics, cloud messaging
// and remote config. `LocalFirebase` is the stand-in; a real binding implements the same calls.
//
// Threads: the dependency check and the remote-config fetch answer through their callbacks on a
// thread of the SDK's choosing (the caller must not assume the main thread); messaging events are
// delivered on the main thread. Every other call may be made from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/AnalyticsValue.hpp"

namespace Engine::Sdk {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther
};
std::string_view DependencyStatusName(DependencyStatus status);

class IFirebaseApp {
public:
    virtual ~IFirebaseApp() = default;
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
};

class IFirebaseAnalytics {
public:
    virtual ~IFirebaseAnalytics() = default;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, const std::vector<Parameter>& parameters) = 0;
};

struct FirebaseNotification {
    std::string title;
    std::string body;
};

struct FirebaseMessage {
    std::string from;
    std::string link;  // empty: none
    std::optional<FirebaseNotification> notification;
    std::vector<std::pair<std::string, std::string>> data;
};

class IFirebaseMessaging {
public:
    using MessageHandler = std::function<void(const FirebaseMessage&)>;
    using TokenHandler = std::function<void(const std::string& token)>;
    // The answer of an on-demand token request: the token, or none when the request failed or
    // was cancelled.
    using TokenRequestHandler = std::function<void(const std::optional<std::string>& token)>;
    using HandlerId = uint64_t;

    virtual ~IFirebaseMessaging() = default;
    virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
    virtual void SubscribeAsync(std::string_view topic) = 0;
    virtual HandlerId AddMessageReceived(MessageHandler handler) = 0;
    virtual void RemoveMessageReceived(HandlerId id) = 0;
    virtual HandlerId AddTokenReceived(TokenHandler handler) = 0;
    virtual void RemoveTokenReceived(HandlerId id) = 0;
    // Asks for the device's instance token now; `done` is called once, on the main thread (not
    // at all when the SDK goes away first).
    virtual void RequestTokenAsync(TokenRequestHandler done) = 0;
};

// Raised by the typed reads of a value that does not convert.
class RemoteConfigFormatError : public std::runtime_error {
public:
    explicit RemoteConfigFormatError(const std::string& message) : std::runtime_error(message) {}
};

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

// One remote-config value: text underneath, read through typed getters.
class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

    const std::string& StringValue() const { return text_; }
    // Whole decimal number, optionally signed; anything else throws RemoteConfigFormatError.
    int64_t LongValue() const;
    // A decimal or exponent number; anything else throws RemoteConfigFormatError.
    double DoubleValue() const;
    // "true"/"1" or "false"/"0" (any case); anything else throws RemoteConfigFormatError.
    bool BooleanValue() const;
    ValueSource Source() const { return source_; }

private:
    std::string text_;
    ValueSource source_ = ValueSource::StaticValue;
};

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::chrono::system_clock::time_point throttledEndTime{};
    std::chrono::system_clock::time_point fetchTime{};
};

// How a fetch task ended: completed (the SDK's status then tells more), cancelled or faulted.
enum class FetchTaskResult { Completed, Canceled, Faulted };

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    virtual void SetDeveloperMode(bool enabled) = 0;
    virtual void SetDefaults(const std::map<std::string, AnalyticsValue>& defaults) = 0;
    virtual void FetchAsync(std::chrono::seconds cacheExpiration,
                            std::function<void(FetchTaskResult)> done) = 0;
    // Makes the last fetched values current; false when there was nothing new to activate.
    virtual bool ActivateFetched() = 0;
    virtual ConfigInfo Info() const = 0;
    // The current value: activated, else the registered default, else empty text.
    virtual ConfigValue GetValue(std::string_view key) const = 0;
    virtual std::vector<std::string> Keys() const = 0;
};

class IFirebaseSdk {
public:
    virtual ~IFirebaseSdk() = default;
    virtual IFirebaseApp& App() = 0;
    virtual IFirebaseAnalytics& Analytics() = 0;
    virtual IFirebaseMessaging& Messaging() = 0;
    virtual IRemoteConfig& RemoteConfig() = 0;
};

}  // namespace Engine::Sdk
