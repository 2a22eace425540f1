// The visible stand-in for the ad network's full-screen ads: while the local ad network shows an
// ad, a dimmed full-screen panel over every other canvas with "Advertisement", the kind of ad, a
// countdown of the ad's remaining seconds and, once the ad may be closed, a close button.
//
// - `Present` (called by the local ad network) shows the panel; `Dismiss` hides it.
// - The countdown runs in real time (ads are shown while the game may be paused).
// - Interstitials may be closed after `InterstitialCloseSeconds`, rewarded videos after
//   `RewardedCloseSeconds` (closing a rewarded video early grants nothing: the button says so).
// - The close button calls the network's `CloseAd`; a press on the ad area calls `ClickAd`.
// - The object is kept across scene loads; the panel blocks input to the scene while shown.
#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/sdk/LocalAdNetwork.hpp"

namespace Engine {
class Context;
class GameObject;
namespace UI {
class Button;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Glowdash::App {

class AdOverlayView : public Engine::Component, public Engine::Sdk::IAdOverlay {
public:
    static constexpr double InterstitialCloseSeconds = 3.0;
    static constexpr double RewardedCloseSeconds = 5.0;
    static constexpr int SortingOrder = 1000;

    Engine::Sdk::LocalAdNetwork* network = nullptr;
    Engine::GameObject* Panel = nullptr;
    Engine::UI::Text* TextKind = nullptr;
    Engine::UI::Text* TextCountdown = nullptr;
    Engine::UI::Button* ButtonClose = nullptr;
    Engine::UI::Text* TextClose = nullptr;
    Engine::UI::Button* ButtonAd = nullptr;

    void Present(Engine::Sdk::AdFormat format, double seconds) override;
    void Dismiss() override;

    bool Shown() const { return shown_; }
    // Seconds until the ad ends (0 when none is shown).
    double SecondsLeft() const;
    bool CanClose() const;

    void Update() override;
    void OnDestroy() override;

private:
    void Refresh();

    bool shown_ = false;
    Engine::Sdk::AdFormat format_ = Engine::Sdk::AdFormat::Interstitial;
    double startedAt_ = 0;
    double seconds_ = 0;
};

// Builds the overlay (hidden), keeps it across scenes and sets it as `network`'s overlay.
AdOverlayView& CreateAdOverlay(Engine::Context& ctx, Engine::Sdk::LocalAdNetwork& network);

}  // namespace Glowdash::App
