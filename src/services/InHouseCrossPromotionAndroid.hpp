// The house-ads provider over the native plugin class "com.kelmora.inhouseads2.InHouseAdsPlugin".
//
// - Show operations log "[CrossPromotion: ] show intertitial ads ", "... show reward video ads " or
//   "... show banner ads ", then call "ShowIntertitialAds", "ShowRewardAds" or "ShowBannerAds";
//   a native failure passes to the caller.
// - `ActiveOrvik` calls "ActiveOrvik" with the activation text and ignores the answer.
// - The initialisation routine logs "[CrossPromotion: ] Init 0 " and "[CrossPromotion: ] Init ",
//   clears `initialized`, opens the plugin class and calls "SetAdsId" (the owner's advertising id)
//   and "InitialAds" (the owner's secret key). When those succeed it calls `OnEnabled` and sets
//   `initialized`; when one throws, the failure is logged (without its text, which could carry
//   the key) and the provider stays not ready. Either way it then waits 1 second and ends.
// - `IsInterstitialReady` / `IsRewardVideoReady` answer `initialized`.
// - `LogEvent` (logged as "[CrossPromotion: ] callback from Android " + the text) raises
//   `OnRewardedVideoAdEnded`, `OnRewardVideoClosed`, `OnInterstitialEnd`, `OnInterstitialClosed`
//   for "videoads_end", "videoads_close", "fullads_end", "fullads_close".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/InHouseCrossPromotionProvider.hpp"

namespace Engine::Sdk {
class INativeBridge;
}

namespace Kelmora::CrossPromotion {

class InHouseCrossPromotionHelper;

class InHouseCrossPromotionAndroid : public InHouseCrossPromotionProvider {
public:
    static constexpr const char* NAME = "CrossPromotion";
    static constexpr const char* PluginClassName = "com.kelmora.inhouseads2.InHouseAdsPlugin";

    InHouseCrossPromotionAndroid(Engine::Sdk::INativeBridge& bridge,
                                 const InHouseCrossPromotionHelper& owner);

    std::string Name() const override { return NAME; }
    void ActiveOrvik(const std::string& parmas) override;
    Engine::Routine Initialize() override;
    void OnApplicationPaused(bool /*isPaused*/) override {}
    void OnEnabled() override {}
    void ShowInterstitial() override;
    void ShowRewardVideo() override;
    void ShowBanner() override;
    bool IsInterstitialReady() const override { return initialized; }
    bool IsRewardVideoReady() const override { return initialized; }

    void SetCurrentBundleId();
    void SetCurrentAppName();
    void SetCurrentVersion();
    void LogEvent(const std::string& eventData);

private:
    // The opened plugin class: static calls by method name.
    class PluginClass {
    public:
        PluginClass(Engine::Sdk::INativeBridge& bridge, std::string name)
            : bridge_(&bridge), name_(std::move(name)) {}
        void CallStatic(std::string_view method, const std::vector<std::string>& args = {}) const;

    private:
        Engine::Sdk::INativeBridge* bridge_;
        std::string name_;
    };

    const PluginClass& Plugin();

    Engine::Sdk::INativeBridge& bridge_;
    const InHouseCrossPromotionHelper& owner_;
    bool initialized = false;
    std::optional<PluginClass> pluginClass_;
};

}  // namespace Kelmora::CrossPromotion
