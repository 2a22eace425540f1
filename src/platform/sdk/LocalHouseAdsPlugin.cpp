/*
 * Plays a native ads class for callers that reach it by class and method name. `CallStatic` checks
 * a call against `kMethods`, records it, takes at most one queued reaction, then works out the
 * default events and answer and lets the reaction override them. The calls build on each other:
 * "ActiveOrvik" sets `activated_`, "InitialAds" needs it to set `initialized_`, and the show calls
 * choose their events by `initialized_`.
 */
#include "platform/sdk/LocalHouseAdsPlugin.hpp"

#include <stdexcept>

namespace Engine::Sdk {
namespace {

struct MethodSpec {
    std::string_view name;
    std::size_t arguments;
};

// A method listed here without a branch in `CallStatic`, such as "SetAdsId", is recorded and by
// default answers nothing. The argument counts matter to the branches: "InitialAds" reads
// `args[0]` relying on its count of 1.
constexpr MethodSpec kMethods[] = {
    {"ActiveOrvik", 1},        {"SetAdsId", 1},          {"InitialAds", 1},
    {"ShowIntertitialAds", 0}, {"ShowRewardAds", 0},     {"ShowBannerAds", 0},
    {"SetCurrentBundleId", 1}, {"SetCurrentAppName", 1}, {"SetCurrentVersion", 1},
};

}  // namespace

LocalHouseAdsPlugin::LocalHouseAdsPlugin(LocalNativeBridge& bridge) : bridge_(bridge) {
    bridge_.RegisterClass(std::string(ClassName), *this);
}

LocalHouseAdsPlugin::~LocalHouseAdsPlugin() {
    bridge_.UnregisterClass(ClassName);
}

// Reactions queue per method, first in, first out. The name is not checked against `kMethods`, so
// a reaction under an unknown name is never taken.
void LocalHouseAdsPlugin::Script(std::string method, Reaction reaction) {
    scripted_[std::move(method)].push_back(std::move(reaction));
}

void LocalHouseAdsPlugin::Emit(std::string event) {
    bridge_.SendMessage(std::string(ClassName), std::move(event));
}

std::vector<LocalHouseAdsPlugin::Call> LocalHouseAdsPlugin::CallsOf(std::string_view method) const {
    std::vector<Call> calls;
    for (const Call& call : calls_)
        if (call.method == method) calls.push_back(call);
    return calls;
}

std::optional<int32_t> LocalHouseAdsPlugin::CallStatic(std::string_view method,
                                                       const std::vector<std::string>& args) {
    const MethodSpec* spec = nullptr;
    for (const MethodSpec& m : kMethods)
        if (m.name == method) spec = &m;
    if (spec == nullptr) throw NativeCallError("InHouseAdsPlugin has no method " + std::string(method));
    if (args.size() != spec->arguments)
        throw NativeCallError("InHouseAdsPlugin." + std::string(method) + " takes " +
                              std::to_string(spec->arguments) + " arguments");
    // Recorded after the checks but before a scripted failure: a rejected call leaves no record, a
    // failed one does.
    calls_.push_back({std::string(method), args});

    std::optional<Reaction> reaction;
    if (auto it = scripted_.find(method); it != scripted_.end() && !it->second.empty()) {
        reaction = std::move(it->second.front());
        it->second.pop_front();
    }
    // Thrown before any state changes, so a scripted failure of "InitialAds" leaves `initialized_`
    // as it was.
    if (reaction && reaction->fail)
        throw std::runtime_error("InHouseAdsPlugin." + std::string(method) + " failed");

    std::vector<std::string> events;
    std::optional<int32_t> answer;
    if (method == "ActiveOrvik") {
        activated_ = true;
        answer = 1;
    } else if (method == "InitialAds") {
        // Assigned afresh on each call: a later call with an empty key turns `initialized_` off
        // again.
        initialized_ = activated_ && !args[0].empty();
        events = initialized_ ? std::vector<std::string>{"fullads_init", "videoads_init"}
                              : std::vector<std::string>{"Cpro_init_fail"};
    } else if (method == "ShowIntertitialAds") {
        events = initialized_ ? std::vector<std::string>{"fullads_show", "fullads_close"}
                              : std::vector<std::string>{"fullads_error: not initialised"};
    } else if (method == "ShowRewardAds") {
        events = initialized_ ? std::vector<std::string>{"videoads_show", "videoads_end", "videoads_close"}
                              : std::vector<std::string>{"videoads_error: not initialised"};
    } else if (method == "ShowBannerAds") {
        if (initialized_) events = {"bannerads_show"};
    }
    // Only the events are replaced, not the state set above. An empty list silences the call,
    // while an unset one keeps the defaults.
    if (reaction && reaction->events) events = *reaction->events;
    if (reaction && reaction->answer) answer = reaction->answer;
    for (std::string& event : events) Emit(std::move(event));
    return answer;
}

}  // namespace Engine::Sdk
