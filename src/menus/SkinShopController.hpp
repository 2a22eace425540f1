// The skin shop's coordinator: the roll of skin icons, the skin in focus with its 3D preview,
// equipping, buying with orbs and winning by video, back to the menu.
//
// - Created: stores the scene's name under "lastLoadedScene", takes `GameSettings`, loads the
//   save; an equipped index outside the skin pack (an older save, a smaller pack) becomes 0.
//   Started: the preview holder `SkinRoot` hops (2 units, 1 s, endlessly), the orbs balance, the
//   roll, and the equipped skin in focus.
// - `CheckSkin(index)` ("select skin: " + index): the focus frame on that icon, the equipped mark
//   on the equipped one, the lock on every skin not owned, the skin's name, the action button, and the
//   preview: the skin's hero template under `SkinRoot`; without a template the preview stays empty and a
//   warning names the skin.
// - `SignalOnSkinChanged`: equips, saves, "item_usage". `SignalPurchaseSkinRequest`: orbs →
//   "Not enough ORBS", or pay, "buy" (negated price), own, equip, save; video → "SignalPurchaseSkinRequest
//   come" and `SignalShowRewardedVideo` (SKIN); score → nothing.
// - `SignalShowRewardedVideo` (SKIN only): "skin as reward"; no video loaded → "Sorry, video isn't
//   uploaded" (and the "ball_shop" placement failed). Watched: "rewarded callback", owned,
//   equipped, saved, placement true. Failed: the toast, placement false. An answer after the
//   shop is gone saves the ownership only (nothing equipped, no widget touched).
// - A skin is added to `PurchasedSkins` once. Back: "skin_shop_back", `ScenesMap.MenuScene`.
//   Disabled: off the bus, and the save written once more.
// - `SkipVideos` (runs without ads) grants a video skin at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameSettings.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Template.hpp"
#include "platform/engine/Tween.hpp"
#include "save/DataSave.hpp"

namespace Engine::UI {
class RectTransform;
class Sprite;
class Text;
}  // namespace Engine::UI

namespace Lumenrun {

class UISkinItem;
class UISkinUnlockSelectButton;

class SkinShopController
    : public ReceiverComponentOf<SignalPurchaseSkinRequest, SignalOnSkinChanged, SignalShowRewardedVideo> {
public:
    static constexpr const char* Placement = "ball_shop";

    // Builds one roll icon: an object with a `UISkinItem` whose fields are set.
    std::shared_ptr<const Engine::Template> SkinItemPrefab;
    Engine::UI::RectTransform* SkinRollRoot = nullptr;
    Engine::Transform* SkinRoot = nullptr;
    Engine::UI::Text* TextOrbs = nullptr;
    Engine::UI::Text* TextCurrentSkin = nullptr;
    UISkinUnlockSelectButton* ButtonSelectSkin = nullptr;

    // The hero template of a skin's `Prefab` name; null when there is none.
    std::function<std::shared_ptr<const Engine::Template>(const std::string& prefab)> SkinTemplate;
    // The roll picture of a skin; unset or null: the skin's `Icon` resource.
    std::function<std::shared_ptr<Engine::UI::Sprite>(const Skin& skin)> SkinIcon;
    bool SkipVideos = false;
    // The rewarded videos; unset members use `Advertising` (the ad mediator).
    struct RewardedVideos {
        std::function<bool()> IsLoaded;
        std::function<void(std::function<void()> watched, std::function<void()> failed)> Show;
    } Videos;

    void UpdateRoll();
    void OnClickBack();

    int32_t InFocus() const { return focus; }
    const std::vector<UISkinItem*>& SkinItems() const { return skinItems; }
    const std::shared_ptr<DataSave>& Save() const { return dataSaves; }

    void HandleSignal(const SignalPurchaseSkinRequest& signal) override;
    void HandleSignal(const SignalOnSkinChanged& signal) override;
    void HandleSignal(const SignalShowRewardedVideo& signal) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CheckSkin(int32_t index);
    void UpdateOrbs();
    void SaveData() const;
    void Toast(std::string_view message);
    const Skin* SkinAt(int32_t index) const;
    bool IsPurchased(int32_t index) const;
    // Free (price value <= 0) or purchased.
    bool IsOwned(int32_t index) const;
    std::size_t SkinCount() const;

    std::shared_ptr<GameSettings> settings;
    std::shared_ptr<DataSave> dataSaves;
    std::vector<UISkinItem*> skinItems;
    int32_t focus = -1;
    Engine::TweenHandle hop;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Adds `index` to the save's owned skins unless it is there already; true when added.
bool AddPurchasedSkin(DataSave& save, int32_t index);

}  // namespace Lumenrun
