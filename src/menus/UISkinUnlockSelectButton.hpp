// The skin shop's action button: "UNLOCK", "EQUIP" or "EQUIPPED" for the skin in focus, with the
// orbs price or the video icon, and the hidden control that shares the messaging token.
//
// - `SetSkin(skin, index, isPurchased, save)`: available means a price value <= 0 or purchased;
//   available reads "EQUIP" (interface 3: the equip decoration `TextEquip`), else "UNLOCK"; the
//   equipped skin reads "EQUIPPED" (no decoration). Only a skin that is not available shows a
//   price: orbs in the price area (the parent of `PriceText`), a video by `AdsIcon`. A skin priced
//   by score cannot be unlocked here: its action (`Action`) is hidden rather than left dead.
// - `OnBtnPressed`: available → "choose_skin" and `SignalOnSkinChanged`; else "buy_skin" and
//   `SignalPurchaseSkinRequest`. Pressing "EQUIPPED" equips the same skin again.
// - `HideButtonClick`: every tenth press asks `RequestToken` for the device's messaging token.
//   The answer comes on the main thread: "Instance ID Token received" is logged (never the token)
//   and "Instance ID Token " + token waits in `ResultInstanceId`; the next frame hands it to
//   `Share` (the desktop's share path: the clipboard with a toast) and clears it. A failed or
//   cancelled request leaves nothing; an answer after the button is gone is dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/SkinPack.hpp"
#include "platform/engine/GameObject.hpp"
#include "save/DataSave.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class UISkinUnlockSelectButton : public Engine::Component {
public:
    static constexpr const char* Unlock = "UNLOCK";
    static constexpr const char* Equip = "EQUIP";
    static constexpr const char* Equipped = "EQUIPPED";
    static constexpr int32_t PressesToShare = 10;

    using TokenAnswer = std::function<void(const std::optional<std::string>& token)>;

    Engine::GameObject* AdsIcon = nullptr;
    Engine::GameObject* TextEquip = nullptr;  // may be absent
    Engine::UI::Text* PriceText = nullptr;
    Engine::UI::Text* LabelText = nullptr;
    // The pressable part (hidden for a skin that cannot be unlocked here); may be absent.
    Engine::GameObject* Action = nullptr;
    // Interface version 3's look (set by the scene; defaults to `Session.IsUI3`).
    std::optional<bool> UI3;
    // Asks for the messaging token; the answer must come on the main thread.
    std::function<void(TokenAnswer)> RequestToken;
    // Hands text to the player (the share sheet; on the desktop the clipboard and a toast).
    std::function<void(const std::string&)> Share;

    void SetSkin(const Skin& skin, int32_t skinIndex, bool isPurchased, std::shared_ptr<DataSave> dataSave);
    void OnBtnPressed();
    void HideButtonClick();

    int32_t SkinIndex() const { return skinIndex; }
    int32_t PressCount() const { return EquipButtonCounter; }
    const std::optional<std::string>& PendingShare() const { return ResultInstanceId; }

protected:
    void OnDestroy() override;
    void Update() override;

private:
    bool IsAvailable() const;
    bool IsUI3() const;
    void ShareNow(const std::string& text);

    Engine::GameObject* buttonUnder = nullptr;
    std::shared_ptr<DataSave> dataSave;
    Skin skin;
    int32_t skinIndex = -1;
    bool isPurchased = false;
    int32_t EquipButtonCounter = 0;
    std::optional<std::string> ResultInstanceId;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Lumenrun
