/*
 * Starts the game's outside services from the parsed build settings and feeds remote-config
 * defaults to FirebaseManager. Awake keeps one manager per context; OnEnable subscribes the two
 * Firebase handlers; Start parses the settings, starts Firebase and launches InitialService, which
 * brings up ads and attribution after a short wait. The dependency-check event leads to the
 * defaults being set, and the fetch event to a log line of the values. InitialService relies on
 * InitSettingDataFromJson having run, because it dereferences the parsed record.
 */
#include "services/GameInitialManager.hpp"

#include <cstdlib>

#include "core/Development.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "services/AdHelper.hpp"
#include "services/AppsFlyerService.hpp"
#include "services/FirebaseManager.hpp"

namespace Lumenrun {

GameInitialManager* GameInitialManager::Current() {
    Engine::Context* context = Engine::Context::TryCurrent();
    return context != nullptr ? context->Services().Find<GameInitialManager>() : nullptr;
}

GameInitialManager* GameInitialManager::Instance() {
    GameInitialManager* instance = Current();
    if (instance == nullptr) Engine::Log::Error("GameInitialManager instance is null");
    return instance;
}

std::optional<std::string> GameInitialManager::DeploymentSettingJson(const Engine::Resources& resources) {
    // A variable that is set but empty counts as unset, so the bundled resource is used.
    if (const char* named = std::getenv("GLOWDASH_DEPLOYMENT_SETTINGS"); named != nullptr && *named != '\0') {
        try {
            return Engine::FileSystem::ReadText(named, Engine::FileSystem::Limits::Settings);
        } catch (const Engine::FileError& e) {
            Engine::Log::Warning(std::string("Deployment settings not read: ") + e.what());
            // A named file that cannot be read gives no settings at all; it does not fall back to
            // the bundled BuildSetting.json.
            return std::nullopt;
        }
    }
    return resources.LoadText("BuildSetting.json");
}

void GameInitialManager::Awake() {
    Engine::Services& services = GetContext().Services();
    // The first manager registered keeps its place. A later one destroys itself before
    // registering, so Current() goes on returning the first.
    if (GameInitialManager* other = services.Find<GameInitialManager>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<GameInitialManager>(*this);
}

std::map<std::string, Engine::Sdk::AnalyticsValue> GameInitialManager::RemoteDefaults() {
    // The value types match the getters used in OnRemoteConfigFetchComplete: text, a 64-bit
    // integer for the ad count and a double for the delay.
    return {{"kel_test_value", std::string("default value")},
            {"default_max_games_between_interstitial_ads", int64_t{1}},
            {"delay_in_seconds_between_interstitial_ads", 2.0},
            {"variable_not_setup_in_remote_config", std::string("not setup variable")}};
}

void GameInitialManager::OnEnable() {
    using Kelmora::Utils::FirebaseManager;
    // Both handlers capture this, so the ids are kept for OnDisable to remove them before the
    // component goes away.
    dependencyHandler_ = FirebaseManager::onCheckFirebaseDependencyFinish().Subscribe(
        [this](bool ok) { OnCheckDependencyFinish(ok); });
    fetchHandler_ = FirebaseManager::onRemoteConfigFetchComplete().Subscribe(
        [this](bool ok) { OnRemoteConfigFetchComplete(ok); });
}

void GameInitialManager::OnDisable() {
    using Kelmora::Utils::FirebaseManager;
    FirebaseManager::onCheckFirebaseDependencyFinish().Unsubscribe(dependencyHandler_);
    FirebaseManager::onRemoteConfigFetchComplete().Unsubscribe(fetchHandler_);
}

void GameInitialManager::Start() {
    // Skipped when the settings were already parsed by a direct call. It has to come before
    // InitialService is started, which reads the result.
    if (!read_) InitSettingDataFromJson();
    // The main-thread queue is the context's own: it exists as long as the context.
    if (auto* firebase = Kelmora::Utils::FirebaseManager::Current()) firebase->Init();
    StartRoutine(InitialService());
    ShowGM(false);
}

Engine::Routine GameInitialManager::InitialService() {
    co_await Engine::WaitForSeconds(0.1);
    // InitSettingDataFromJson sets errorConfig whenever no record was parsed, so past this check
    // initSettingData holds a value and can be dereferenced.
    if (errorConfig) {
        ShowLog(
            "Kel Cannot Initial any Service dueto Error setting Json, please drag "
            "BuildGame/BuildSetting.json to GameInitialManager->settingJson");
        co_return;
    }
    ShowLog("GameInitialManager:InitialService");
    Common::Development::SetActiveLog(initSettingData->enable_log_analytics);
    if (adsEnabled) {
        if (auto* ads = Kelmora::Utils::AdHelper::Instance())
            ads->Initialize(initSettingData->ironsrc_android_key, userPropertiesTracker);
    }
    if (auto* attribution = Kelmora::Utils::AppsFlyerService::Instance()) attribution->Init();
    // Set once the start calls have been made, also when ads are disabled or a service has no
    // instance.
    servicesStarted_ = true;
    ShowLog("Finish Initilal all third party services");
}

void GameInitialManager::OnCheckDependencyFinish(bool success) {
    // After a failed dependency check no defaults are registered.
    if (!success) return;
    Common::Development::Log("GameInitialManager->SetDefaultValueForRemoteConfig", Engine::LogLevel::Warning);
    if (auto* firebase = Kelmora::Utils::FirebaseManager::Instance())
        firebase->SetDefaultValues(RemoteDefaults());
}

void GameInitialManager::OnRemoteConfigFetchComplete(bool result) {
    Common::Development::Log(std::string("GameInitialManager->OnRemoteConfigFetchComplete:") +
                             (result ? "True" : "False"));
    // The values are read whatever the result was; the result itself is only logged.
    auto* firebase = Kelmora::Utils::FirebaseManager::Instance();
    if (firebase == nullptr) return;
    // Each value is read on its own, so one that does not convert leaves the others shown.
    auto read = [](auto get) -> std::string {
        try {
            return get();
        } catch (const std::exception& e) {
            return std::string("(") + e.what() + ")";
        }
    };
    // With the values from RemoteDefaults the line ends in "default value,1,2.000000,not setup
    // variable", as std::to_string writes a double with six decimals. A value that fails to
    // convert appears as its error message in parentheses.
    Engine::Log::Info(
        "Get Remote Config ==>" +
        read([&] { return firebase->GetStringValueRemoteConfig("kel_test_value"); }) + "," + read([&] {
            return std::to_string(
                firebase->GetLongValueRemoteConfig("default_max_games_between_interstitial_ads"));
        }) +
        "," + read([&] {
            return std::to_string(
                firebase->GetDoubleValueRemoteConfig("delay_in_seconds_between_interstitial_ads"));
        }) +
        "," +
        read([&] { return firebase->GetStringValueRemoteConfig("variable_not_setup_in_remote_config"); }));
}

void GameInitialManager::ShowGM(bool isShow) {
    if (gmCommand != nullptr) gmCommand->SetActive(isShow);
}

void GameInitialManager::OnDestroy() {
    registration_.Reset();
}

void GameInitialManager::InitSettingDataFromJson() {
    // Set before parsing, so a failed attempt also counts as read and Start does not repeat it.
    // The old record and error flag are cleared next, so a second call never leaves settings from
    // the first behind a failure.
    read_ = true;
    initSettingData.reset();
    errorConfig = false;
    if (settingJson) {
        try {
            initSettingData = InitialSettingData::FromJson(*settingJson);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("Kel GameInitialManager Exception:") + e.what());
            errorConfig = true;
        }
    }
    // Also covers the cases without an exception, such as no text. Afterwards either a record is
    // present or errorConfig is true, never both.
    if (!initSettingData) errorConfig = true;
}

bool GameInitialManager::IsCanShowLog() const {
    return initSettingData ? initSettingData->enable_log_analytics : true;
}

// Without settings this writes nothing, whereas IsCanShowLog answers true.
void GameInitialManager::ShowLog(std::string_view log) const {
    if (initSettingData && initSettingData->enable_log_analytics)
        Engine::Log::Warning("GameInitialManager->" + std::string(log));
}

}  // namespace Lumenrun
