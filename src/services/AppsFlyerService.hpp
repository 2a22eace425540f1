// Starts the install-attribution SDK with the build settings' developer key (never logged) and
// sends its open event. One instance per context (`Instance`), registered in the context's
// services while it exists.
#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Services.hpp"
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
    // The one of the current engine context, or null.
    static AppsFlyerService* Current();

    void Init();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::ServiceRegistration registration_;  // while alive, in its context's services
    Engine::Sdk::IAttributionSdk& sdk_;
};

}  // namespace Kelmora::Utils
