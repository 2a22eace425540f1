/*
 * Starts the attribution SDK and keeps one service per engine context. Awake claims the place in
 * the context's services where Current and Instance look, and OnDestroy gives it up. Init is a
 * separate call that does not rely on that registration.
 */
#include "services/AppsFlyerService.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/AnalyticService.hpp"
#include "services/GameInitialManager.hpp"

namespace Kelmora::Utils {

AppsFlyerService* AppsFlyerService::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<AppsFlyerService>() : nullptr;
}

AppsFlyerService* AppsFlyerService::Instance() {
    AppsFlyerService* instance = Current();
    if (instance == nullptr) Engine::Log::Error("InterstitialManager instance is null, is this an error?");
    return instance;
}

void AppsFlyerService::Awake() {
    Engine::Services& services = GetContext().Services();
    // A second instance destroys itself before registering, so the first one stays the one that
    // lookups find.
    if (AppsFlyerService* other = services.Find<AppsFlyerService>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<AppsFlyerService>(*this);
}

void AppsFlyerService::OnDestroy() {
    registration_.Reset();
}

void AppsFlyerService::Init() {
    Engine::Log::Info("Appsflyer Init:");
    const auto* manager = Lumenrun::GameInitialManager::Current();
    const auto* settings = manager != nullptr ? manager->InitSettingData() : nullptr;
    const std::string key = settings != nullptr ? settings->appsflyer_dev_key : std::string();
    sdk_.SetDeveloperKey(key);
    sdk_.SetAppId(ApplicationIdentifier);
    sdk_.Init(key);
    sdk_.LoadConversionData("StartUp");
    sdk_.TrackAppLaunch();
    // The flag is set once the SDK calls above have returned; without an analytics service it is
    // skipped and the open event still goes out.
    if (AnalyticService* analytics = AnalyticService::Instance()) analytics->SetIsInitAppFlyerSuccess(true);
    sdk_.TrackRichEvent("af_open_session", {{"af_count", "1"}});
}

}  // namespace Kelmora::Utils
