/*
 * Drives the native house-ads plugin through static calls by method name. Calls go through
 * Plugin(), which opens the class on first use, so activation can run before Initialize.
 * Initialize opens the class afresh, passes the owner's advertising id and key, and turns on the
 * readiness flag only when both calls succeed. Event texts given to LogEvent are turned into the
 * provider's hooks.
 */
#include "services/InHouseCrossPromotionAndroid.hpp"

#include "platform/engine/Log.hpp"
#include "platform/sdk/NativeBridge.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"
#include "services/InHouseEventCallback.hpp"

namespace Kelmora::CrossPromotion {

// The native answer is dropped, but an exception from the bridge still reaches the caller.
void InHouseCrossPromotionAndroid::PluginClass::CallStatic(std::string_view method,
                                                           const std::vector<std::string>& args) const {
    (void)bridge_->CallStatic(name_, method, args);
}

InHouseCrossPromotionAndroid::InHouseCrossPromotionAndroid(Engine::Sdk::INativeBridge& bridge,
                                                           const InHouseCrossPromotionHelper& owner)
    : bridge_(bridge), owner_(owner) {}

const InHouseCrossPromotionAndroid::PluginClass& InHouseCrossPromotionAndroid::Plugin() {
    if (!pluginClass_) pluginClass_.emplace(bridge_, PluginClassName);
    return *pluginClass_;
}

void InHouseCrossPromotionAndroid::ActiveOrvik(const std::string& parmas) {
    Plugin().CallStatic("ActiveOrvik", {parmas});
}

Engine::Routine InHouseCrossPromotionAndroid::Initialize() {
    Engine::Log::Info("[CrossPromotion: ] Init 0 ");
    Engine::Log::Info("[CrossPromotion: ] Init ");
    // Cleared first, so a repeated initialisation that fails leaves the provider not ready even if
    // an earlier one succeeded.
    initialized = false;
    bool succeeded = false;
    try {
        // This only stores the bridge and class name, replacing any earlier object; the native
        // work happens in the two calls below.
        pluginClass_.emplace(bridge_, PluginClassName);
        pluginClass_->CallStatic("SetAdsId", {owner_.GetAdsId()});
        pluginClass_->CallStatic("InitialAds", {owner_.GetSecretKey()});
        succeeded = true;
    } catch (const std::exception&) {
        // The failure's text is not logged: a native message may echo the key it was given.
        Engine::Log::Warning("[CrossPromotion: ] native initialisation failed; the provider is not ready");
    }
    // Done outside the try block, so an exception from OnEnabled is not reported as a native
    // failure.
    if (succeeded) {
        OnEnabled();
        initialized = true;
    }
    // The flag is already set here, so the wait delays the end of the routine and not the
    // readiness.
    co_await Engine::WaitForSeconds(1.0);
}

void InHouseCrossPromotionAndroid::ShowInterstitial() {
    Engine::Log::Info("[CrossPromotion: ] show intertitial ads ");
    Plugin().CallStatic("ShowIntertitialAds");
}

void InHouseCrossPromotionAndroid::ShowRewardVideo() {
    Engine::Log::Info("[CrossPromotion: ] show reward video ads ");
    Plugin().CallStatic("ShowRewardAds");
}

void InHouseCrossPromotionAndroid::ShowBanner() {
    Engine::Log::Info("[CrossPromotion: ] show banner ads ");
    Plugin().CallStatic("ShowBannerAds");
}

void InHouseCrossPromotionAndroid::SetCurrentBundleId() {
    // The bundle id is sent with a trailing ";", while the name and version below go unchanged.
    Plugin().CallStatic("SetCurrentBundleId", {owner_.App().identifier + ";"});
}

void InHouseCrossPromotionAndroid::SetCurrentAppName() {
    Plugin().CallStatic("SetCurrentAppName", {owner_.App().productName});
}

void InHouseCrossPromotionAndroid::SetCurrentVersion() {
    Plugin().CallStatic("SetCurrentVersion", {owner_.App().version});
}

void InHouseCrossPromotionAndroid::LogEvent(const std::string& eventData) {
    Engine::Log::Info("[CrossPromotion: ] callback from Android " + eventData);
    // The comparisons are exact, so a text with anything added raises no hook and is only logged.
    if (eventData == InHouseEventCallback::videoads_end) Raise(OnRewardedVideoAdEnded);
    if (eventData == InHouseEventCallback::videoads_close) Raise(OnRewardVideoClosed);
    if (eventData == InHouseEventCallback::fullads_end) Raise(OnInterstitialEnd);
    if (eventData == InHouseEventCallback::fullads_close) Raise(OnInterstitialClosed);
}

}  // namespace Kelmora::CrossPromotion
