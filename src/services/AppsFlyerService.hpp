// Starts the install-attribution SDK with the build settings' developer key (never logged) and
// sends its open event, once: a later `Init` is ignored. One instance (`Instance`), registered while it
// exists.
#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/sdk/AnalyticsSdk.hpp"

namespace Kelmora::Utils {

class AppsFlyerService : public Engine::Component {
public:
    // The app's package identifier, given to the SDK as its app id.
    static constexpr const char* ApplicationIdentifier = "com.quenlo.glowdash";

    explicit AppsFlyerService(Engine::Sdk::IAttributionSdk& sdk) : sdk_(sdk) {}

    // The live service, or null (then the error "InterstitialManager instance is null, is this an
    // error?" is logged).
    static AppsFlyerService* Instance();
    static AppsFlyerService* Current() { return instance; }

    void Init();
    bool Started() const { return started_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline AppsFlyerService* instance = nullptr;
    Engine::Sdk::IAttributionSdk& sdk_;
    bool started_ = false;
};

}  // namespace Kelmora::Utils
