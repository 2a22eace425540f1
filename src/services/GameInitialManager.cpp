#include "services/GameInitialManager.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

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
    if (const char* named = std::getenv("GLOWDASH_DEPLOYMENT_SETTINGS"); named != nullptr && *named != '\0') {
        std::ifstream in(named, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return resources.LoadText("BuildSetting.json");
}

void GameInitialManager::Awake() {
    Engine::Services& services = GetContext().Services();
    if (GameInitialManager* other = services.Find<GameInitialManager>(); other != nullptr && other != this) {
        Destroy(*this);
        return;
    }
    if (!registration_) registration_ = services.Register<GameInitialManager>(*this);
}

void GameInitialManager::Start() {
    if (!read_) InitSettingDataFromJson();
}

void GameInitialManager::OnDestroy() {
    registration_.Reset();
}

void GameInitialManager::InitSettingDataFromJson() {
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
    if (!initSettingData) errorConfig = true;
}

bool GameInitialManager::IsCanShowLog() const {
    return initSettingData ? initSettingData->enable_log_analytics : true;
}

void GameInitialManager::ShowLog(std::string_view log) const {
    if (initSettingData && initSettingData->enable_log_analytics)
        Engine::Log::Warning("GameInitialManager->" + std::string(log));
}

}  // namespace Lumenrun
