// The game-side client of the house-ads network: one component for the whole run. It activates
// the plugin with a description of the app and the device, forwards show requests to provider 0
// and turns the plugin's event texts into completion callbacks. Nothing in the game starts it:
// `Initialize()` and the show operations are entry points for the scene set-up (the developer
// console's "crosspromo" command uses them).
//
// - `Initialize()`: the provider list is built once (the provider "CrossPromotion", kept in the
//   map under its own name); then the device is asked for its advertising id. On the answer
//   (main thread): the id is stored; with an empty id nothing more happens. Otherwise the
//   activation text is built (`ActivationText`; with no local IPv4 address the error
//   "No network adapters with an IPv4 address in the system!" is logged and activation stops),
//   "[CrossPromotion: ] params 2 " is logged (never the text: it carries the secret key),
//   provider 0 is activated, every provider's hooks are set to this component's handlers and each
//   provider's initialisation routine starts on this component.
// - Show operations keep one pending callback per kind. A new request answers the one it replaces
//   with false. Without a provider (before `Initialize`), or when the native show call fails, the
//   request is answered with false at once. The banner callback is answered by the show call
//   itself: true once the native call went through, false otherwise (no plugin event answers it).
// - `LogEvent(eventData)`, the plugin's event entry (the native bridge's messages of the plugin
//   class arrive here on the main thread): "videoads_init" / "fullads_init" raise the init events;
//   "videoads_end" and "videoads_close" answer the rewarded callback with true, "fullads_end" and
//   "fullads_close" the interstitial one; a text containing "videoads_error" / "fullads_error"
//   logs the error "ad request failed to load: " + the text and answers the pending callback with
//   false. Every callback is answered at most once; events with nothing pending change nothing.
// - `Start` keeps the object across scene loads; pausing and resuming the app is passed to every
//   provider.
// - The secret keys are deployment settings (`ReadSecretKeys`), never logged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "platform/sdk/DeviceInfo.hpp"
#include "services/InHouseCrossPromotionProvider.hpp"

namespace Engine::Sdk {
class INativeBridge;
}

namespace Kelmora::CrossPromotion {

struct SecretKeys {
    std::string android;
    std::string ios;
};

// The members "house_ads_android_secret_key" and "house_ads_ios_secret_key" of the deployment
// settings JSON; absent, of the wrong type (a warning names the member, never its value) or with
// no settings: empty. Text that is not a JSON object gives empty keys and a warning.
SecretKeys ReadSecretKeys(const std::optional<std::string>& deploymentSettingJson);

class InHouseCrossPromotionHelper : public Engine::Component {
public:
    using Action = std::function<void()>;
    using Completion = std::function<void(bool)>;

    InHouseCrossPromotionHelper(Engine::Sdk::INativeBridge& bridge, Engine::Sdk::IDeviceInfo& device,
                                Engine::Sdk::AppInfo app = Engine::Sdk::AppInfo::Game());

    // The live helper of the current engine context, or null.
    static InHouseCrossPromotionHelper* Current();

    // Set up in the scene.
    bool isShowLog = true;
    std::string iosSecretKey;
    std::string androidSecretKey;

    Action OnIntertitialInitEvent;
    Action OnRewardVideoInitEvent;
    Action OnIntertitialEndEvent;
    Action OnRewardVideoEndedEvent;
    Action OnBannerEndedEvent;

    void Initialize();
    void ShowIntertitialAds(Completion onComplete);
    void ShowRewardVideoAds(Completion onComplete);
    void ShowRewardBannerAds(Completion onComplete);
    void LogEvent(const std::string& eventData);

    const std::string& GetAdsId() const { return advertisingId; }
    const std::string& GetSecretKey() const;
    InHouseCrossPromotionProvider* GetAdsProvider(std::string_view name) const;
    bool IsAdsProviderInitialized(std::string_view adsProviderName) const;

    // The activation text: twelve fields, each followed by ";", and two more ";". A ";" inside a
    // value becomes ",", so the text always has its twelve fields. Throws std::runtime_error when
    // the device has no local IPv4 address.
    std::string ActivationText() const;

    const Engine::Sdk::AppInfo& App() const { return app_; }
    bool HasPendingInterstitial() const { return static_cast<bool>(OnIntertitialClosedEvent); }
    bool HasPendingRewardVideo() const { return static_cast<bool>(OnRewardVideoClosedEvent); }

    // The hooks' handlers.
    void OnInitIntertitialAds();
    void OnInitRewardAds();
    void OnInterstitialEnd();
    void OnInterstitialClosed();
    void OnRewardedVideoAdEnded();
    void OnRewardVideoClosed();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    void OnAdvertisingId(const std::string& id);
    void SetHooks(InHouseCrossPromotionProvider& provider);
    // Stores `onComplete` as `pending`, answering the one it replaces with false.
    static void Replace(Completion& pending, Completion onComplete);
    // Answers and forgets `pending`, when set.
    static void Answer(Completion& pending, bool result);
    InHouseCrossPromotionProvider* FirstProvider() const;

    Engine::Sdk::INativeBridge& bridge_;
    Engine::Sdk::IDeviceInfo& device_;
    Engine::Sdk::AppInfo app_;
    Engine::ServiceRegistration registration_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool initialized = false;
    std::string advertisingId;
    std::vector<std::string> adsProviders;
    std::map<std::string, std::unique_ptr<InHouseCrossPromotionProvider>, std::less<>> adsProvidersMap;
    std::vector<InHouseCrossPromotionProvider*> interstitialProviders;
    Completion OnIntertitialClosedEvent;
    Completion OnRewardVideoClosedEvent;
    Completion OnBannerClosedEvent;
};

}  // namespace Kelmora::CrossPromotion
