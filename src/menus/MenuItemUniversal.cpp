#include "menus/MenuItemUniversal.hpp"

namespace Lumenrun {

namespace {
void Hide(Engine::Component* layout) {
    if (layout != nullptr) layout->gameObject().SetActive(false);
}
}  // namespace

void MenuItemUniversal::DisableLayouts() {
    Hide(ItemStatusBarAndroid);
    Hide(TrackItem);
    Hide(ItemAddOrbsAndSkins);
    if (ItemUploadUserTrack != nullptr) ItemUploadUserTrack->SetActive(false);
    if (LastItem != nullptr) LastItem->SetActive(false);
}

}  // namespace Lumenrun
