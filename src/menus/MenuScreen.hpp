// The menu screen every interface version's menu scene is assembled from: background, header
// (title with the disco visualizer, own-music, skin-shop, settings and privacy buttons), the song
// list, the file browser, the importing panel, the loading screen, the settings panel with its
// calibration screen, the toast, and the preview player, with the `MenuController` wired to them.
//
// Object names (scripts and tests use them): the canvas "MenuScreen"; under it "Header" (with
// "ButtonLoadUserTrack", "ButtonSkinShop", "ButtonSettings", "ButtonPrivacy"), "TrackList" (the list; its
// rows are "Track_<song id>", "Row" for the others), "FileBrowser", "ImportingPanel", "LoadingScreen",
// "SettingsArea" (with "SettingsPanel" and "CalibrationScreen"), "Toast"; the controller sits
// on "MenuController".
#pragma once

#include <functional>
#include <string>

namespace Engine {
class Context;
class GameObject;
class Transform;
}  // namespace Engine

namespace Lumenrun {

class MenuController;
class SettingsPanel;
class AudioCalibration;

// The file browser as the menu uses it: its panel (shown while the player picks a file) and how
// it lists a folder.
struct MenuFileBrowser {
    Engine::GameObject* Panel = nullptr;
    std::function<void(const std::string& folder)> ListFolder;
};

struct MenuScreenOptions {
    // The interface version's header layout: "3" centres the title, the others put it left.
    std::string UIVersion = "1";
    // Development runs without ads: rewards at once.
    bool SkipVideos = false;
    // Builds the file browser under the given parent; unset: the device file browser.
    std::function<MenuFileBrowser(Engine::Context&, Engine::Transform& parent)> BuildFileBrowser;
    // Opens the privacy policy's address; unset: the platform's URL opener.
    std::function<void(const std::string& url)> OpenUrl;
};

MenuController& BuildMenuScreen(Engine::Context& ctx, const MenuScreenOptions& options);

// The rows of the menu's settings panel, one line each (the panel's Add... calls).
void AddSettingsEntries(Engine::Context& ctx, SettingsPanel& panel, AudioCalibration& calibration);

}  // namespace Lumenrun
