/*
 * Runs the house-ads client from set-up to the ad results. Initialize builds the providers and
 * requests the advertising id; OnAdvertisingId then activates the first provider, hooks all of
 * them and starts their routines, each step depending on the one before. Awake routes plugin
 * messages to LogEvent, and the provider hooks lead to the same result: both settle the single
 * pending callback kept for an ad kind. Replace stores that callback before the native show call,
 * and Answer clears it before running it, so the first report settles a request.
 */
#include "services/InHouseCrossPromotionHelper.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/NativeBridge.hpp"
#include "services/IPManager.hpp"
#include "services/InHouseCrossPromotionAndroid.hpp"
#include "services/InHouseEventCallback.hpp"

namespace Kelmora::CrossPromotion {
namespace {

constexpr const char* kAndroidKeyMember = "house_ads_android_secret_key";
constexpr const char* kIosKeyMember = "house_ads_ios_secret_key";

// A field value that cannot split the activation text.
std::string Field(std::string value) {
    // Keeps the field count fixed: a product name "Run;Jump" goes out as "Run,Jump" instead of
    // shifting the fields after it.
    for (char& c : value)
        if (c == ';') c = ',';
    return value;
}

}  // namespace

SecretKeys ReadSecretKeys(const std::optional<std::string>& deploymentSettingJson) {
    SecretKeys keys;
    if (!deploymentSettingJson) return keys;
    // With exceptions off, malformed text yields a discarded value, which is not an object. The
    // check below therefore catches both broken JSON and valid JSON of another kind, such as
    // "[1]".
    const auto json = nlohmann::json::parse(*deploymentSettingJson, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        Engine::Log::Warning(
            "cross promotion: the deployment settings are not a JSON object; no secret keys");
        return keys;
    }
    // Each key is read on its own, so a missing or mistyped member leaves its key empty without
    // affecting the other.
    auto read = [&json](const char* member, std::string& out) {
        const auto it = json.find(member);
        if (it == json.end() || it->is_null()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            Engine::Log::Warning(std::string("cross promotion: deployment setting ") + member +
                                 " is not a text");
    };
    read(kAndroidKeyMember, keys.android);
    read(kIosKeyMember, keys.ios);
    return keys;
}

InHouseCrossPromotionHelper::InHouseCrossPromotionHelper(Engine::Sdk::INativeBridge& bridge,
                                                         Engine::Sdk::IDeviceInfo& device,
                                                         Engine::Sdk::AppInfo app)
    : bridge_(bridge),
      device_(device),
      app_(std::move(app)),
      adsProviders{InHouseCrossPromotionAndroid::NAME} {}

InHouseCrossPromotionHelper* InHouseCrossPromotionHelper::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<InHouseCrossPromotionHelper>() : nullptr;
}

void InHouseCrossPromotionHelper::Awake() {
    if (!registration_) registration_ = GetContext().Services().Register<InHouseCrossPromotionHelper>(*this);
    // The receiver captures this, so OnDestroy has to replace it with an empty one; otherwise the
    // bridge would keep calling a destroyed component.
    bridge_.SetMessageReceiver(InHouseCrossPromotionAndroid::PluginClassName,
                               [this](const std::string& eventData) { LogEvent(eventData); });
}

void InHouseCrossPromotionHelper::Start() {
    GetContext().Objects().DontDestroyOnLoad(gameObject());
}

void InHouseCrossPromotionHelper::OnDestroy() {
    *alive_ = false;
    bridge_.SetMessageReceiver(InHouseCrossPromotionAndroid::PluginClassName, {});
    // Assigning an empty registration gives up the services entry, so Current() no longer finds
    // this helper.
    registration_ = {};
}

void InHouseCrossPromotionHelper::OnApplicationPause(bool paused) {
    // The list is empty until Initialize has built the providers, so an earlier pause reaches
    // nobody.
    for (InHouseCrossPromotionProvider* provider : interstitialProviders)
        provider->OnApplicationPaused(paused);
}

const std::string& InHouseCrossPromotionHelper::GetSecretKey() const {
    // Only the exact platform name "IPhonePlayer" selects the iOS key; any other platform gets the
    // Android one.
    return device_.Platform() == "IPhonePlayer" ? iosSecretKey : androidSecretKey;
}

InHouseCrossPromotionProvider* InHouseCrossPromotionHelper::GetAdsProvider(std::string_view name) const {
    // The map's transparent comparator (std::less<>) allows the lookup by string_view without
    // building a std::string.
    const auto it = adsProvidersMap.find(name);
    return it != adsProvidersMap.end() ? it->second.get() : nullptr;
}

bool InHouseCrossPromotionHelper::IsAdsProviderInitialized(std::string_view adsProviderName) const {
    const InHouseCrossPromotionProvider* provider = GetAdsProvider(adsProviderName);
    return provider != nullptr && provider->IsInterstitialReady();
}

InHouseCrossPromotionProvider* InHouseCrossPromotionHelper::FirstProvider() const {
    return interstitialProviders.empty() ? nullptr : interstitialProviders.front();
}

void InHouseCrossPromotionHelper::Initialize() {
    // Guards only the building of the provider list. The identifier request below runs on each
    // call, so calling Initialize again activates and initialises the same providers once more.
    if (!initialized) {
        initialized = true;
        if (adsProvidersMap.empty()) {
            for (const std::string& name : adsProviders) {
                // Names without a known provider class are skipped here, and GetAdsProvider
                // returns null for them in the second loop.
                if (name != InHouseCrossPromotionAndroid::NAME) continue;
                auto provider = std::make_unique<InHouseCrossPromotionAndroid>(bridge_, *this);
                const std::string key = provider->Name();
                // The map owns the providers, while interstitialProviders holds plain pointers
                // into it in the order of adsProviders. An entry must not leave the map while that
                // list still refers to it.
                adsProvidersMap.emplace(key, std::move(provider));
            }
            for (const std::string& name : adsProviders)
                if (auto* provider = GetAdsProvider(name)) interstitialProviders.push_back(provider);
        }
    }
    device_.RequestAdvertisingIdentifier([this, alive = std::weak_ptr<bool>(alive_)](const std::string& id) {
        // The answer may come after this component is gone. The weak pointer expires with the
        // alive_ member, so it must be tested before this is used.
        if (alive.expired()) return;
        OnAdvertisingId(id);
    });
}

std::string InHouseCrossPromotionHelper::ActivationText() const {
    // Fetched first because it can throw; a device without an address stops here before any field
    // is collected.
    const std::string address = IPManager::GetLocalIPAddress(device_);
    const std::vector<std::string> fields = {
        advertisingId,
        app_.identifier,
        app_.version,
        app_.productName,
        GetSecretKey(),
        isShowLog ? "True" : "False",
        device_.DeviceModel(),
        device_.DeviceName(),
        device_.DeviceType(),
        device_.OperatingSystem(),
        device_.SystemLanguage(),
        address,
    };
    std::string text;
    // The last field brings its own ";", so the finished text ends in ";;;". Empty fields are kept
    // as a bare ";", which holds the later ones in position.
    for (const std::string& field : fields) text += Field(field) + ";";
    return text + ";;";
}

void InHouseCrossPromotionHelper::OnAdvertisingId(const std::string& id) {
    // Stored before the empty check, so an empty answer also overwrites an earlier id.
    // ActivationText and the provider's SetAdsId call both read this stored value.
    advertisingId = id;
    if (advertisingId.empty()) return;
    std::string parmas;
    try {
        parmas = ActivationText();
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
        return;
    }
    Engine::Log::Info("[CrossPromotion: ] params 2 ");
    InHouseCrossPromotionProvider* first = FirstProvider();
    if (first == nullptr) return;
    try {
        first->ActiveOrvik(parmas);
    } catch (const std::exception&) {
        // Only a fixed text is logged, since a native message could repeat the parameters, which
        // include the secret key.
        Engine::Log::Error("[CrossPromotion: ] activation failed");
        return;
    }
    // Every provider gets its hooks before the first initialisation routine is started, so no
    // event raised by a routine meets an unset hook.
    for (InHouseCrossPromotionProvider* provider : interstitialProviders) SetHooks(*provider);
    for (InHouseCrossPromotionProvider* provider : interstitialProviders)
        StartRoutine(provider->Initialize());
}

void InHouseCrossPromotionHelper::SetHooks(InHouseCrossPromotionProvider& provider) {
    // Hooks are assigned, not added, so activating again replaces them and an event is still
    // handled once per provider.
    provider.OnInitIntertitialAds = [this] { OnInitIntertitialAds(); };
    provider.OnInitRewardAds = [this] { OnInitRewardAds(); };
    provider.OnInterstitialEnd = [this] { OnInterstitialEnd(); };
    provider.OnInterstitialClosed = [this] { OnInterstitialClosed(); };
    provider.OnRewardedVideoAdEnded = [this] { OnRewardedVideoAdEnded(); };
    provider.OnRewardVideoClosed = [this] { OnRewardVideoClosed(); };
    // Requests, show successes and clicks change nothing here.
    const Action nothing = [] {};
    provider.OnInterstitialRequest = nothing;
    provider.OnInterstitialRequestFailed = nothing;
    provider.OnInterstitialRequestSuccess = nothing;
    provider.OnInterstitialShowSuccess = nothing;
    provider.OnInterstitialClicked = nothing;
    provider.OnRewardVideoRequest = nothing;
    provider.OnRewardVideoShowSuccess = nothing;
    provider.OnRewardedVideoAdsRequestSuccess = nothing;
    provider.OnRewardedVideoAdRequestFailed = nothing;
    provider.OnRewardedVideoAdClicked = nothing;
}

void InHouseCrossPromotionHelper::Replace(Completion& pending, Completion onComplete) {
    // The new callback is in place before the old one is told false, so the replaced callback
    // already sees the new request as pending.
    Completion replaced = std::move(pending);
    pending = std::move(onComplete);
    if (replaced) replaced(false);
}

void InHouseCrossPromotionHelper::Answer(Completion& pending, bool result) {
    if (!pending) return;
    // The callback is moved out and the slot cleared before the call, so a callback that starts
    // another ad can store its own completion without losing it. The explicit null is needed
    // because a moved-from std::function has an unspecified state.
    Completion answer = std::move(pending);
    pending = nullptr;
    answer(result);
}

void InHouseCrossPromotionHelper::ShowIntertitialAds(Completion onComplete) {
    Replace(OnIntertitialClosedEvent, std::move(onComplete));
    InHouseCrossPromotionProvider* provider = FirstProvider();
    if (provider == nullptr) {
        Engine::Log::Warning("[CrossPromotion: ] no provider: Initialize() first");
        Answer(OnIntertitialClosedEvent, false);
        return;
    }
    try {
        // A normal return leaves the callback pending; its answer comes later from a plugin event.
        // Only an exception settles it here.
        provider->ShowInterstitial();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("[CrossPromotion: ] show intertitial ads failed: ") + e.what());
        Answer(OnIntertitialClosedEvent, false);
    }
}

void InHouseCrossPromotionHelper::ShowRewardVideoAds(Completion onComplete) {
    Replace(OnRewardVideoClosedEvent, std::move(onComplete));
    InHouseCrossPromotionProvider* provider = FirstProvider();
    if (provider == nullptr) {
        Engine::Log::Warning("[CrossPromotion: ] no provider: Initialize() first");
        Answer(OnRewardVideoClosedEvent, false);
        return;
    }
    try {
        // As with interstitials, success is not reported here: the rewarded callback waits for an
        // end, close or error event.
        provider->ShowRewardVideo();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("[CrossPromotion: ] show reward video ads failed: ") + e.what());
        Answer(OnRewardVideoClosedEvent, false);
    }
}

void InHouseCrossPromotionHelper::ShowRewardBannerAds(Completion onComplete) {
    Replace(OnBannerClosedEvent, std::move(onComplete));
    InHouseCrossPromotionProvider* provider = FirstProvider();
    bool shown = false;
    if (provider == nullptr) {
        Engine::Log::Warning("[CrossPromotion: ] no provider: Initialize() first");
    } else {
        try {
            provider->ShowBanner();
            shown = true;
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("[CrossPromotion: ] show banner ads failed: ") + e.what());
        }
    }
    // One answer serves all three outcomes: no provider, a failed call and a shown banner. It
    // stands outside the try block, so an exception from the callback is not logged as a failed
    // show.
    Answer(OnBannerClosedEvent, shown);
}

void InHouseCrossPromotionHelper::LogEvent(const std::string& eventData) {
    if (eventData == InHouseEventCallback::videoads_init && OnRewardVideoInitEvent) OnRewardVideoInitEvent();
    // For one request "videoads_end" usually settles the callback and a following "videoads_close"
    // finds nothing pending; if only the close arrives, it gives the same true.
    if (eventData == InHouseEventCallback::videoads_end) Answer(OnRewardVideoClosedEvent, true);
    if (eventData == InHouseEventCallback::videoads_close) Answer(OnRewardVideoClosedEvent, true);
    // Error texts are matched by content, so one with details added still counts. The pending
    // check comes first so that an error nobody waits for is not logged.
    if (eventData.find(InHouseEventCallback::videoads_error) != std::string::npos &&
        OnRewardVideoClosedEvent) {
        Engine::Log::Error("ad request failed to load: " + eventData);
        Answer(OnRewardVideoClosedEvent, false);
    }
    if (eventData == InHouseEventCallback::fullads_init && OnIntertitialInitEvent) OnIntertitialInitEvent();
    if (eventData == InHouseEventCallback::fullads_end) Answer(OnIntertitialClosedEvent, true);
    if (eventData == InHouseEventCallback::fullads_close) Answer(OnIntertitialClosedEvent, true);
    // Interstitial errors follow the same rule and touch only the interstitial callback; a pending
    // rewarded request stays as it is.
    if (eventData.find(InHouseEventCallback::fullads_error) != std::string::npos &&
        OnIntertitialClosedEvent) {
        Engine::Log::Error("ad request failed to load: " + eventData);
        Answer(OnIntertitialClosedEvent, false);
    }
    // "Cpro_init_fail" and the other texts change nothing.
}

void InHouseCrossPromotionHelper::OnInitIntertitialAds() {
    if (OnIntertitialInitEvent) OnIntertitialInitEvent();
}
void InHouseCrossPromotionHelper::OnInitRewardAds() {
    if (OnRewardVideoInitEvent) OnRewardVideoInitEvent();
}
void InHouseCrossPromotionHelper::OnInterstitialEnd() {
    // Reached through the provider's hook. If LogEvent has already settled the request, Answer
    // finds an empty slot and does nothing; the three handlers below work the same way.
    Answer(OnIntertitialClosedEvent, true);
}
void InHouseCrossPromotionHelper::OnInterstitialClosed() {
    Answer(OnIntertitialClosedEvent, true);
}
void InHouseCrossPromotionHelper::OnRewardedVideoAdEnded() {
    Answer(OnRewardVideoClosedEvent, true);
}
void InHouseCrossPromotionHelper::OnRewardVideoClosed() {
    Answer(OnRewardVideoClosedEvent, true);
}

}  // namespace Kelmora::CrossPromotion
