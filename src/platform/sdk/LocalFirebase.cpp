/*
 * Answers dependency checks, records analytics, delivers messages and tokens, and serves remote
 * config values from a configurable source or a script. Slow or asynchronous work starts on a
 * worker thread or a web request, and its result returns through the main-thread queue, except the
 * dependency answer, which is given on the worker. Remote config moves in stages: a fetch fills
 * fetched_, ActivateFetched copies that to active_, and GetValue reads active_ before defaults_.
 * One mutex guards the shared state and is released before callbacks run, so a callback can call
 * back in without deadlocking.
 */
#include "platform/sdk/LocalFirebase.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"

namespace Engine::Sdk {

namespace {

// Read in both directions: DependencyStatusName turns a status into text, and
// LocalFirebaseSettings::Load turns the text back into a status.
constexpr std::pair<DependencyStatus, std::string_view> kStatusNames[] = {
    {DependencyStatus::Available, "available"},
    {DependencyStatus::UnavailableDisabled, "unavailable_disabled"},
    {DependencyStatus::UnavailableInvalid, "unavailable_invalid"},
    {DependencyStatus::UnavailableMissing, "unavailable_missing"},
    {DependencyStatus::UnavailablePermission, "unavailable_permission"},
    {DependencyStatus::UnavailableUpdating, "unavailable_updating"},
    {DependencyStatus::UnavailableUpdaterequired, "unavailable_updaterequired"},
    {DependencyStatus::UnavailableOther, "unavailable_other"},
};

// The match is case-sensitive and covers just these three schemes; other text is treated as a file
// path by the callers.
bool IsAddress(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://") || source.starts_with("file://");
}

std::string FileAddress(const std::filesystem::path& path) {
    return WebRequest::FileAddress(path);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string ConfigText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // Numbers become their JSON text, so 5 gives "5" and 0.5 gives "0.5".
    return value.dump();
}

std::string ConfigText(const AnalyticsValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    return ValueText(value);
}

// A number written out in full: an optional leading '+', then nothing but the number.
template <class Number>
std::optional<Number> ParseWhole(const std::string& text) {
    // std::from_chars does not accept a leading '+', so it is skipped first: "+5" gives 5.
    // Comparing result.ptr with end rejects trailing characters such as "12a", and result.ec
    // catches text that is no number or does not fit the type.
    Number value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

std::string MakeToken() {
    std::random_device device;
    std::string token;
    constexpr char digits[] = "0123456789abcdef";
    // The token is 64 hexadecimal digits, each picked by a remainder from 0 to 15.
    for (int i = 0; i < 64; ++i) token += digits[device() % 16];
    return token;
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kStatusNames)
        if (s == status) return name;
    return "unavailable_other";
}

int64_t ConfigValue::LongValue() const {
    // Values are kept as text and converted on request, so the same value can suit one reader and
    // fail another: "1.5" throws here, yet DoubleValue returns 1.5.
    if (auto value = ParseWhole<int64_t>(text_)) return *value;
    throw RemoteConfigFormatError("Input string '" + text_ +
                                  "' was not in a correct format for a 64-bit integer.");
}

double ConfigValue::DoubleValue() const {
    if (auto value = ParseWhole<double>(text_)) return *value;
    throw RemoteConfigFormatError("Input string '" + text_ + "' was not in a correct format for a double.");
}

bool ConfigValue::BooleanValue() const {
    // Lowercasing makes the words case-insensitive, so "TRUE" and "1" both give true; other text,
    // including an empty value, throws.
    const std::string lower = Lower(text_);
    if (lower == "true" || lower == "1") return true;
    if (lower == "false" || lower == "0") return false;
    throw RemoteConfigFormatError("String '" + text_ + "' was not recognized as a valid Boolean.");
}

LocalFirebaseSettings LocalFirebaseSettings::Load(const std::filesystem::path& file) {
    LocalFirebaseSettings settings;
    std::string text;
    try {
        text = FileSystem::ReadText(file, FileSystem::Limits::Settings);
    } catch (const FileNotFound&) {
        Log::Warning("Firebase stand-in settings not found: " + file.string());
        return settings;
    } catch (const FileError& e) {
        Log::Warning("Firebase stand-in settings not read: " + std::string(e.what()));
        return settings;
    }
    // With exceptions switched off, malformed text parses to a discarded value, which is not an
    // object, so the check below covers both bad syntax and a wrong top-level type.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        Log::Warning("Firebase stand-in settings are not a JSON object: " + file.string());
        return settings;
    }
    if (auto it = json.find("dependency_status"); it != json.end() && it->is_string()) {
        // Set before the search so that an unknown name ends as UnavailableOther rather than the
        // Available default. A field that is not a string leaves the default alone.
        settings.dependencyStatus = DependencyStatus::UnavailableOther;
        for (const auto& [s, name] : kStatusNames)
            if (name == it->get<std::string>()) settings.dependencyStatus = s;
    }
    if (auto it = json.find("remote_config_source"); it != json.end() && it->is_string()) {
        const std::string source = it->get<std::string>();
        // An empty source is stored unchanged, because StartFetch tests for emptiness to fault the
        // fetch; turning it into a file address would hide that.
        if (source.empty() || IsAddress(source)) {
            settings.remoteConfigSource = source;
        } else {
            std::filesystem::path path(source);
            // With settings in "a/b/Firebase.json", the source "RemoteConfig.json" becomes
            // "a/b/RemoteConfig.json".
            if (path.is_relative()) path = file.parent_path() / path;
            settings.remoteConfigSource = FileAddress(path);
        }
    }
    return settings;
}

LocalFirebase::LocalFirebase(LocalFirebaseSettings settings, AnalyticsRecorder& recorder,
                             DoOnMainThread& mainThread)
    : settings_(std::move(settings)),
      recorder_(recorder),
      mainThread_(mainThread),
      self_(std::make_shared<LocalFirebase*>(this)) {}

LocalFirebase::~LocalFirebase() {
    // The order matters. Dropping self_ first makes queued actions find their weak pointer expired
    // and do nothing; then the request goes, and the workers are joined last, while the members
    // they use still exist.
    self_.reset();
    request_.reset();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(workersMutex_);
        // The list is moved out so that joining happens without workersMutex_ held; a worker that
        // calls SpawnWorker would otherwise block on it and the join would not end.
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        if (worker.joinable()) worker.join();
}

void LocalFirebase::QueueMain(std::function<void()> action) {
    // The action holds no ownership of this object. It checks the weak pointer when it runs, not
    // when it is queued.
    std::weak_ptr<LocalFirebase*> weak = self_;
    mainThread_.QueueOnMainThread([weak, action = std::move(action)] {
        if (weak.lock()) action();
    });
}

void LocalFirebase::SpawnWorker(std::function<void()> work) {
    std::lock_guard lock(workersMutex_);
    // Threads stay in the list after finishing, until the destructor joins them.
    workers_.emplace_back(std::move(work));
}

void LocalFirebase::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    settings_.dependencyStatus = status;
}

void LocalFirebase::ScriptNextFetch(FetchScript script) {
    std::lock_guard lock(mutex_);
    // Replaces a script that has not been used yet; scripts do not queue up.
    script_ = std::move(script);
}

void LocalFirebase::SetRemoteConfigSource(std::string source) {
    std::lock_guard lock(mutex_);
    // A relative path is not joined to the settings file's folder here, unlike in
    // LocalFirebaseSettings::Load.
    settings_.remoteConfigSource =
        IsAddress(source) || source.empty() ? std::move(source) : FileAddress(source);
}

bool LocalFirebase::DeveloperMode() const {
    std::lock_guard lock(mutex_);
    return developerMode_;
}

std::vector<std::string> LocalFirebase::SubscribedTopics() const {
    std::lock_guard lock(mutex_);
    return topics_;
}

std::string LocalFirebase::Token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

int LocalFirebase::FetchCount() const {
    std::lock_guard lock(mutex_);
    return fetchCount_;
}

void LocalFirebase::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    DependencyStatus status;
    {
        std::lock_guard lock(mutex_);
        // The status is copied at the time of the call, so a later SetDependencyStatus does not
        // alter an answer already under way. The callback runs on the worker, so a caller that
        // needs the main thread must switch itself.
        status = settings_.dependencyStatus;
    }
    SpawnWorker([status, done = std::move(done)] {
        if (done) done(status);
    });
}

void LocalFirebase::SetAnalyticsCollectionEnabled(bool enabled) {
    collection_.store(enabled);
}

void LocalFirebase::LogEvent(std::string_view name) {
    // The flag is atomic, so logging does not take mutex_. Events logged while collection is off
    // are dropped, not kept for later.
    if (collection_.load()) recorder_.Record("firebase", name, nlohmann::ordered_json::object());
}

void LocalFirebase::LogEvent(std::string_view name, const std::vector<Parameter>& parameters) {
    if (collection_.load()) recorder_.Record("firebase", name, ParametersJson(parameters));
}

void LocalFirebase::SetTokenRegistrationOnInitEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    tokenRegistration_ = enabled;
}

void LocalFirebase::SubscribeAsync(std::string_view topic) {
    std::lock_guard lock(mutex_);
    // Subscribing twice to one topic leaves a single entry.
    if (std::find(topics_.begin(), topics_.end(), topic) == topics_.end()) topics_.emplace_back(topic);
}

IFirebaseMessaging::HandlerId LocalFirebase::AddMessageReceived(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    messageHandlers_.emplace_back(nextHandler_, std::move(handler));
    // Message and token handlers draw ids from this one counter, so an id is not shared between
    // the two lists.
    return nextHandler_++;
}

void LocalFirebase::RemoveMessageReceived(HandlerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(messageHandlers_, [id](const auto& h) { return h.first == id; });
}

IFirebaseMessaging::HandlerId LocalFirebase::AddTokenReceived(TokenHandler handler) {
    std::lock_guard lock(mutex_);
    tokenHandlers_.emplace_back(nextHandler_, std::move(handler));
    // Registration must be switched on before a handler is added for that call to start a token;
    // switching it on later takes effect with the next handler added. tokenRequested_ then stays
    // set, so this path makes one token per object.
    const bool makeToken = tokenRegistration_ && !tokenRequested_;
    if (makeToken) tokenRequested_ = true;
    const HandlerId id = nextHandler_++;
    if (makeToken) {
        // SpawnWorker takes workersMutex_ while mutex_ is held here. Code holding workersMutex_
        // must therefore not take mutex_, or the two could deadlock.
        SpawnWorker([this, weak = std::weak_ptr<LocalFirebase*>(self_)] {
            mainThread_.QueueOnMainThread([this, weak, token = MakeToken()] {
                if (!weak.lock()) return;
                std::vector<TokenHandler> handlers;
                {
                    std::lock_guard guard(mutex_);
                    token_ = token;
                    // The list is read at delivery, so handlers added while the token was being
                    // made receive it too, and removed ones do not. Copying it lets a handler add
                    // or remove handlers during the calls below.
                    for (const auto& h : tokenHandlers_) handlers.push_back(h.second);
                }
                for (const auto& h : handlers) h(token);
            });
        });
    }
    return id;
}

void LocalFirebase::RemoveTokenReceived(HandlerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(tokenHandlers_, [id](const auto& h) { return h.first == id; });
}

void LocalFirebase::SetTokenRequestFails(bool fails) {
    std::lock_guard lock(mutex_);
    tokenRequestFails_ = fails;
}

void LocalFirebase::RequestTokenAsync(TokenRequestHandler done) {
    bool fails = false;
    {
        std::lock_guard lock(mutex_);
        // Read at the time of the call, so changing the switch later does not affect requests
        // already started.
        fails = tokenRequestFails_;
    }
    // The worker only makes the text; the answer, and the stored token, belong to the main thread.
    SpawnWorker([this, fails, weak = std::weak_ptr<LocalFirebase*>(self_), done = std::move(done)]() mutable {
        mainThread_.QueueOnMainThread([this, weak, fails, made = MakeToken(), done = std::move(done)] {
            if (!weak.lock()) return;
            if (fails) {
                if (done) done(std::nullopt);
                return;
            }
            std::string token;
            {
                std::lock_guard lock(mutex_);
                // The first stored token wins. If two requests run together, the second finds
                // token_ filled, discards its own text and answers the same token as the first.
                if (token_.empty()) token_ = made;
                token = token_;
            }
            if (done) done(token);
        });
    });
}

void LocalFirebase::DeliverMessage(FirebaseMessage message) {
    // Handlers are looked up when the queued action runs, so one registered after this call but
    // before delivery still gets the message.
    QueueMain([this, message = std::move(message)] {
        std::vector<MessageHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& h : messageHandlers_) handlers.push_back(h.second);
        }
        for (const auto& h : handlers) h(message);
    });
}

void LocalFirebase::SetDeveloperMode(bool enabled) {
    std::lock_guard lock(mutex_);
    developerMode_ = enabled;
}

void LocalFirebase::SetDefaults(const std::map<std::string, AnalyticsValue>& defaults) {
    std::lock_guard lock(mutex_);
    // The new defaults replace the old set rather than merging with it, so a key left out here
    // loses its default.
    defaults_.clear();
    for (const auto& [key, value] : defaults) defaults_[key] = ConfigText(value);
}

void LocalFirebase::FetchAsync(std::chrono::seconds cacheExpiration,
                               std::function<void(FetchTaskResult)> done) {
    // Queued so that StartFetch, which uses request_ without a lock, runs on the main thread
    // whatever thread the caller is on.
    QueueMain([this, cacheExpiration, done = std::move(done)]() mutable {
        StartFetch(cacheExpiration, std::move(done));
    });
}

// Picks the outcome in a fixed order: a script first, then the cache, then a fault for an empty
// source or a running request, and last a real request.
void LocalFirebase::StartFetch(std::chrono::seconds cacheExpiration,
                               std::function<void(FetchTaskResult)> done) {
    std::optional<FetchScript> script;
    std::string source;
    bool cached = false;
    {
        std::lock_guard lock(mutex_);
        ++fetchCount_;
        // Swapping with an empty optional takes the script away, so it serves one fetch.
        script.swap(script_);
        source = settings_.remoteConfigSource;
        // With an expiry of 3600 s and a success 600 s ago, the cache answers. An expiry of zero
        // always fetches, since elapsed time is not below zero. The steady clock keeps this
        // independent of changes to the system time.
        cached = !developerMode_ && lastSuccess_ &&
                 std::chrono::steady_clock::now() - *lastSuccess_ < cacheExpiration;
    }
    if (script) {
        // A completed task can still carry a failure status: the callback then gets Completed
        // while Info reports the failure. Results other than Completed and Faulted leave info_
        // unchanged.
        if (script->result == FetchTaskResult::Completed) {
            std::lock_guard lock(mutex_);
            info_.lastFetchStatus = script->status;
            info_.lastFetchFailureReason = script->reason;
            if (script->status == LastFetchStatus::Success) {
                StoreFetched(script->values);
            } else if (script->reason == FetchFailureReason::Throttled) {
                info_.throttledEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
            }
        } else if (script->result == FetchTaskResult::Faulted) {
            std::lock_guard lock(mutex_);
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Error;
        }
        if (done) done(script->result);
        return;
    }
    if (cached) {
        {
            std::lock_guard lock(mutex_);
            // The cache answer leaves the fetched values, the pending flag and the fetch time as
            // they were, so ActivateFetched returns false if those values were already activated.
            info_.lastFetchStatus = LastFetchStatus::Success;
        }
        if (done) done(FetchTaskResult::Completed);
        return;
    }
    // An unfinished request is left running, and the new fetch faults instead of replacing it.
    if (source.empty() || (request_ && !request_->isDone())) {
        FinishFetch(source.empty() ? "no remote config source" : "a fetch is already running", {}, done);
        return;
    }
    request_ = WebRequest::Get(source, mainThread_);
    // The callback uses this without a weak check and relies on request_ being reset in the
    // destructor.
    request_->SetCompletedCallback([this, done = std::move(done)](WebRequest& request) {
        FinishFetch(request.error(), request.error().empty() ? request.text() : std::string(), done);
    });
    request_->SendWebRequest();
}

std::optional<std::map<std::string, std::string>> LocalFirebase::ParseRemoteConfigAnswer(
    const std::string& body) {
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    std::map<std::string, std::string> values;
    // For {"a": 1, "b": null, "c": [2], "d": true} the result is a = "1" and d = "true". An empty
    // object gives an empty map, which counts as a successful fetch, unlike no result.
    for (const auto& [key, value] : json.items())
        if (!value.is_null() && !value.is_structured()) values[key] = ConfigText(value);
    return values;
}

void LocalFirebase::FinishFetch(const std::string& error, const std::string& body,
                                const std::function<void(FetchTaskResult)>& done) {
    // Starts as a fault and changes only once the answer has parsed, so a transport error and an
    // unusable body share the failure branch below. A failure keeps previously fetched values and
    // the last success time.
    FetchTaskResult result = FetchTaskResult::Faulted;
    if (error.empty()) {
        if (const auto values = ParseRemoteConfigAnswer(body)) {
            std::lock_guard lock(mutex_);
            info_.lastFetchStatus = LastFetchStatus::Success;
            StoreFetched(*values);
            result = FetchTaskResult::Completed;
        }
    }
    if (result == FetchTaskResult::Faulted) {
        std::lock_guard lock(mutex_);
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Error;
    }
    if (done) done(result);
}

void LocalFirebase::StoreFetched(const std::map<std::string, std::string>& values) {
    fetched_.clear();
    // Copied by range because the two map types use different comparators and cannot be assigned
    // to each other.
    fetched_.insert(values.begin(), values.end());
    fetchedPending_ = true;
    info_.fetchTime = std::chrono::system_clock::now();
    // Kept apart from fetchTime: this steady time drives the cache check, while the system time is
    // for reporting.
    lastSuccess_ = std::chrono::steady_clock::now();
}

bool LocalFirebase::ActivateFetched() {
    std::lock_guard lock(mutex_);
    // A second call without a new successful fetch in between returns false and changes nothing.
    if (!fetchedPending_) return false;
    // The active set is replaced whole, so a key missing from the latest fetch falls back to its
    // default.
    active_ = fetched_;
    fetchedPending_ = false;
    return true;
}

ConfigInfo LocalFirebase::Info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

ConfigValue LocalFirebase::GetValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // A remote value hides a default with the same key, even when the remote text is empty. A key
    // in neither map gives a default-constructed ConfigValue.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::RemoteValue};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::DefaultValue};
    return {};
}

std::vector<std::string> LocalFirebase::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [key, value] : active_) keys.push_back(key);
    // Keys already taken from active_ are skipped, so one present in both maps is listed once. The
    // sort is needed because two ordered runs joined together are not ordered as a whole.
    for (const auto& [key, value] : defaults_)
        if (!active_.contains(key)) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace Engine::Sdk
