// The start-up manager's build-settings part: the settings text, its parsed record and the
// accessors the outside services read. One instance per context (`Instance`), registered in the
// context's services while it exists.
//
// The settings text comes from the scene set-up (`SetSettingJson`); `DeploymentSettingJson`
// gives the deployment's: the file named by GLOWDASH_DEPLOYMENT_SETTINGS when set, else
// "BuildSetting.json" among the resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
#include "services/InitialSettingData.hpp"

namespace Engine {
class Resources;
}

namespace Lumenrun {

class GameInitialManager : public Engine::Component {
public:
    // The live manager, or null (then the error "GameInitialManager instance is null" is logged).
    static GameInitialManager* Instance();
    // The live manager or null, without logging.
    // The one of the current engine context, or null.
    static GameInitialManager* Current();

    static std::optional<std::string> DeploymentSettingJson(const Engine::Resources& resources);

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

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::ServiceRegistration registration_;  // while alive, in its context's services

    std::optional<std::string> settingJson;
    std::optional<InitialSettingData> initSettingData;
    bool errorConfig = false;
    bool read_ = false;
};

}  // namespace Lumenrun
