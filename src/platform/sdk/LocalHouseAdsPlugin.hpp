// The local stand-in of the house-ads plugin, the native class
// "com.kelmora.inhouseads2.InHouseAdsPlugin" of the desktop native bridge.
//
// Contract:
// - It registers itself with the bridge under `ClassName` for its lifetime and records every call
//   (method and arguments, in memory only: the arguments carry the app's secret key, so nothing
//   of them is logged).
// - Methods: "ActiveOrvik" (activation text) answers 1; "SetAdsId", "SetCurrentBundleId",
//   "SetCurrentAppName", "SetCurrentVersion" (one text) only record; "InitialAds" (secret key)
//   reports "fullads_init" and "videoads_init" after an activation with a non-empty key, else
//   "Cpro_init_fail". Show calls report, once initialised: "ShowIntertitialAds" "fullads_show",
//   "fullads_close"; "ShowRewardAds" "videoads_show", "videoads_end", "videoads_close";
//   "ShowBannerAds" "bannerads_show". Before that: "fullads_error: not initialised",
//   "videoads_error: not initialised", nothing for a banner. Other methods, or a wrong number of
//   arguments, throw `NativeCallError`.
// - Events go out through the bridge's messages, so they reach the game on the main thread on a
//   later frame, in order.
// - Tests script it: `Script(method, reaction)` queues a reaction for the next call of that method
//   (a thrown failure, events instead of the default ones, another answer); `Emit` sends any event.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/NativeBridge.hpp"

namespace Engine::Sdk {

class LocalHouseAdsPlugin : public INativeClass {
public:
    static constexpr std::string_view ClassName = "com.kelmora.inhouseads2.InHouseAdsPlugin";

    struct Call {
        std::string method;
        std::vector<std::string> args;
    };
    struct Reaction {
        bool fail = false;                               // throw instead of answering
        std::optional<std::vector<std::string>> events;  // instead of the default events
        std::optional<int32_t> answer;                   // instead of the default answer
    };

    explicit LocalHouseAdsPlugin(LocalNativeBridge& bridge);
    ~LocalHouseAdsPlugin() override;
    LocalHouseAdsPlugin(const LocalHouseAdsPlugin&) = delete;
    LocalHouseAdsPlugin& operator=(const LocalHouseAdsPlugin&) = delete;

    std::optional<int32_t> CallStatic(std::string_view method, const std::vector<std::string>& args) override;

    void Script(std::string method, Reaction reaction);
    void Emit(std::string event);

    const std::vector<Call>& Calls() const { return calls_; }
    // The calls of one method, in order.
    std::vector<Call> CallsOf(std::string_view method) const;
    bool Activated() const { return activated_; }
    bool Initialized() const { return initialized_; }

private:
    LocalNativeBridge& bridge_;
    std::vector<Call> calls_;
    std::map<std::string, std::deque<Reaction>, std::less<>> scripted_;
    bool activated_ = false;
    bool initialized_ = false;
};

}  // namespace Engine::Sdk
