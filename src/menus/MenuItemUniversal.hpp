// The song list's one row template: a root `MenuItemUniversal` with one layout per item type,
// of which binding shows one (`DisableLayouts` hides them all first).
//
// - `ItemStatusBarAndroid` (`MenuItemStatusBar`): skins "number/total", orbs, "+" reward for a video,
//   with a light that is on while a rewarded video is ready.
// - `ItemAddOrbsAndSkins` (`MenuItemAddOrbsAndSkins`), `ItemUploadUserTrack`: layouts the list does
//   not use today.
// - `TrackItem` (`BaseMenuItem`, a `MenuItem2Script`): the song row.
// - `LastItem`: the closing row.
#pragma once

#include "menus/BaseMenuItem.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class MenuItemStatusBar : public Engine::Component {
public:
    Engine::UI::Text* TextSkins = nullptr;
    Engine::UI::Text* TextOrbs = nullptr;
    Engine::UI::Text* TextAddOrbsCount = nullptr;
    // Shown while a rewarded video is ready (the add-orbs button's light).
    Engine::GameObject* VideoReady = nullptr;

protected:
    void Update() override;
};

class MenuItemAddOrbsAndSkins : public Engine::Component {
public:
    Engine::UI::Text* TextAddOrbsValue = nullptr;
};

class MenuItemUniversal : public Engine::Component {
public:
    MenuItemStatusBar* ItemStatusBarAndroid = nullptr;
    MenuItemStatusBar* ItemStatusBarIOS = nullptr;
    MenuItemAddOrbsAndSkins* ItemAddOrbsAndSkins = nullptr;
    Engine::GameObject* ItemUploadUserTrack = nullptr;
    BaseMenuItem* TrackItem = nullptr;
    Engine::GameObject* LastItem = nullptr;

    MenuItemStatusBar* ItemStatusBar() const { return ItemStatusBarAndroid; }
    void DisableLayouts();
};

}  // namespace Lumenrun
