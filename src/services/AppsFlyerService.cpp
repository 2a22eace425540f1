#include "services/AppsFlyerService.hpp"

#include "platform/engine/Log.hpp"
#include "services/AnalyticService.hpp"
#include "services/GameInitialManager.hpp"

namespace Kelmora::Utils {

AppsFlyerService* AppsFlyerService::Instance() {
    if (instance == nullptr) Engine::Log::Error("InterstitialManager instance is null, is this an error?");
    return instance;
}

void AppsFlyerService::Awake() {
    if (instance != nullptr && instance != this) {
        Destroy(*this);
        return;
    }
    instance = this;
}

void AppsFlyerService::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AppsFlyerService::Init() {
    if (started_) return;
    started_ = true;
    Engine::Log::Info("Appsflyer Init:");
    const auto* manager = Lumenrun::GameInitialManager::Current();
    const auto* settings = manager != nullptr ? manager->InitSettingData() : nullptr;
    const std::string key = settings != nullptr ? settings->appsflyer_dev_key : std::string();
    sdk_.SetDeveloperKey(key);
    sdk_.SetAppId(ApplicationIdentifier);
    sdk_.Init(key);
    sdk_.LoadConversionData("StartUp");
    sdk_.TrackAppLaunch();
    if (AnalyticService* analytics = AnalyticService::Instance()) analytics->SetIsInitAppFlyerSuccess(true);
    sdk_.TrackRichEvent("af_open_session", {{"af_count", "1"}});
}

}  // namespace Kelmora::Utils
