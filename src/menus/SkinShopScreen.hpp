// The skin shop screen every interface version's shop scene is assembled from, over a 3D area:
// the canvas leaves the middle clear, where the scene's camera shows the preview holder.
//
// Object names (scripts and tests use them): the canvas "SkinShopScreen"; under it "Header"
// (with "ButtonBack", "Title", the hidden control "HiddenControl" over the title, and the
// balance "Orbs/TextOrbs"), "TextCurrentSkin", "SkinRoll" (its icons "Skin_<index>", each with
// "Selector", "Icon", "Locked" and "EquippedSelector"), "ButtonSelectSkin" (the action "Action" with
// "Label", "TextEquip", the price area "Price/PriceText", "AdsIcon"), "Toast"; the controller
// sits on "SkinShopController"; the preview holder is the 3D object "SkinRoot".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Template.hpp"
#include "platform/engine/Vector3.hpp"

namespace Engine {
class Camera;
class Context;
}  // namespace Engine

namespace Lumenrun {

class SkinShopController;

struct SkinShopScreenOptions {
    // "3": the interface 3 look (centred title, the equip decoration); else versions 1 and 2.
    std::string UIVersion = "1";
    // Development runs without ads: video skins are granted at once.
    bool SkipVideos = false;
    // The hero template of a skin's Prefab name (null when none); unset: no preview, no icons.
    std::function<std::shared_ptr<const Engine::Template>(const std::string& prefab)> SkinTemplate;
    // Gives a camera the scene's look (the preview's and the icons').
    std::function<void(Engine::Camera&)> DressCamera;
    // Draws the icons from the templates (off: the skins' Icon resources).
    bool RenderIcons = true;
    // Where the preview holder stands in the 3D scene.
    Engine::Vector3 PreviewPosition{0, 0, 0};
    // Hands text to the player; unset: the clipboard, with a toast.
    std::function<void(const std::string&)> Share;
};

SkinShopController& BuildSkinShopScreen(Engine::Context& ctx, const SkinShopScreenOptions& options);

}  // namespace Lumenrun
