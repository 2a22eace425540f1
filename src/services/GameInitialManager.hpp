// The start-up manager: reads the build settings and starts the outside services in order.
// One instance per context (`Instance`), registered in the context's services while it exists.
//
// - While enabled it handles FirebaseManager's dependency notice (on true: the log
//   "GameInitialManager->SetDefaultValueForRemoteConfig" and the four registered defaults of
//   `RemoteDefaults`) and its fetch notice (logs "Get Remote Config ==>" and the four values).
// - `Start` reads the settings, makes sure of the main-thread queue, starts FirebaseManager (when
//   one is live), hides `gmCommand` and starts the service routine: after 0.1 s of game time,
//   with valid settings, the development log is switched by `enable_log_analytics`, the ad
//   mediator is initialised (unless `adsEnabled` is false) with `ironsrc_android_key` and
//   `userPropertiesTracker`, and the attribution service is started; without valid settings no
//   service is started.
//
// The settings text comes from the scene set-up (`SetSettingJson`); `DeploymentSettingJson`
// gives the deployment's: the file named by GLOWDASH_DEPLOYMENT_SETTINGS when set, else
// "BuildSetting.json" among the resources.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Routine.hpp"
#include "platform/sdk/AnalyticsValue.hpp"
#include "platform/sdk/SdkEvent.hpp"

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "services/InitialSettingData.hpp"

namespace Engine {
class Resources;
namespace Sdk {
class IUserPropertiesTracker;
}
}  // namespace Engine

namespace Lumenrun {

class GameInitialManager : public Engine::Component {
public:
    // The live manager, or null (then the error "GameInitialManager instance is null" is logged).
    static GameInitialManager* Instance();
    // The live manager or null, without logging.
    // The one of the current engine context, or null.
    static GameInitialManager* Current();

    static std::optional<std::string> DeploymentSettingJson(const Engine::Resources& resources);
    // The defaults registered with the remote configuration once it is ready.
    static std::map<std::string, Engine::Sdk::AnalyticsValue> RemoteDefaults();

    // Set up in the scene.
    Engine::GameObject* gmCommand = nullptr;
    Engine::Sdk::IUserPropertiesTracker* userPropertiesTracker = nullptr;
    // False: the ad mediator is never initialised, so no ad is available.
    bool adsEnabled = true;

    void SetSettingJson(std::optional<std::string> text) { settingJson = std::move(text); }

    // Parses the settings text (see InitialSettingData::FromJson). A failure logs the error
    // "Kel GameInitialManager Exception:" + its message; a failure, no text or none parsed set
    // errorConfig.
    void InitSettingDataFromJson();

    // The parsed record; null when errorConfig.
    const InitialSettingData* InitSettingData() const {
        return initSettingData ? &*initSettingData : nullptr;
    }
    bool ErrorConfig() const { return errorConfig; }
    // enable_log_analytics of the settings; true without settings.
    bool IsCanShowLog() const;
    // With settings and enable_log_analytics: the warning "GameInitialManager->" + log.
    void ShowLog(std::string_view log) const;
    // Shows or hides the developer console object, when one is attached.
    void ShowGM(bool isShow);
    // Whether the service routine has started the services.
    bool ServicesStarted() const { return servicesStarted_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::ServiceRegistration registration_;  // while alive, in its context's services

    std::optional<std::string> settingJson;
    std::optional<InitialSettingData> initSettingData;
    bool errorConfig = false;
    bool read_ = false;
    bool servicesStarted_ = false;
    Engine::Sdk::SdkEvent<bool>::Id dependencyHandler_ = 0;
    Engine::Sdk::SdkEvent<bool>::Id fetchHandler_ = 0;

    Engine::Routine InitialService();
    void OnCheckDependencyFinish(bool success);
    void OnRemoteConfigFetchComplete(bool result);
};

}  // namespace Lumenrun
