/*
 * Keeps the status bar's video light in step with the ad state and hides a row's layouts before
 * one is shown.
 */
#include "menus/MenuItemUniversal.hpp"

#include "services/Advertising.hpp"

namespace Lumenrun {

namespace {
void Hide(Engine::Component* layout) {
    if (layout != nullptr) layout->gameObject().SetActive(false);
}
}  // namespace

void MenuItemStatusBar::Update() {
    if (VideoReady == nullptr) return;
    const bool ready = Advertising::IsRewardedVideoLoaded();
    // Polled each frame, but SetActive is called only when the state changes.
    if (VideoReady->ActiveSelf() != ready) VideoReady->SetActive(ready);
}

void MenuItemUniversal::DisableLayouts() {
    Hide(ItemStatusBarAndroid);
    Hide(TrackItem);
    Hide(ItemAddOrbsAndSkins);
    if (ItemUploadUserTrack != nullptr) ItemUploadUserTrack->SetActive(false);
    if (LastItem != nullptr) LastItem->SetActive(false);
}

}  // namespace Lumenrun
