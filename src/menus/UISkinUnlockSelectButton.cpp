/*
 * Drives the skin shop's action button and a hidden press counter behind it. SetSkin stores the
 * skin in focus and sets the label, price and icons from it; OnBtnPressed later reads that stored
 * state to choose between an equip and a purchase signal. Separately, HideButtonClick counts
 * presses and requests a token, whose answer waits in ResultInstanceId until Update shares it.
 */
#include "menus/UISkinUnlockSelectButton.hpp"

#include <utility>

#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

namespace {

void Show(Engine::GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

}  // namespace

bool UISkinUnlockSelectButton::IsUI3() const {
    // A value set on the component wins over the session's.
    return UI3 ? *UI3 : Session::Instance().IsUI3();
}

bool UISkinUnlockSelectButton::IsAvailable() const {
    return skin.Price.Value <= 0 || isPurchased;
}

void UISkinUnlockSelectButton::SetSkin(const Skin& newSkin, int32_t newIndex, bool purchased,
                                       std::shared_ptr<DataSave> save) {
    skin = newSkin;
    skinIndex = newIndex;
    isPurchased = purchased;
    dataSave = std::move(save);
    buttonUnder = nullptr;
    if (PriceText != nullptr && PriceText->transform().Parent() != nullptr)
        buttonUnder = &PriceText->transform().Parent()->gameObject();
    Show(AdsIcon, false);
    if (PriceText != nullptr) PriceText->SetText("");
    // Brings back the action that a score-priced skin shown earlier may have hidden.
    Show(Action, true);

    const bool ui3 = IsUI3();
    const bool available = IsAvailable();
    // Without a save no skin counts as equipped.
    const bool equipped = dataSave && skinIndex == dataSave->SkinIndex;
    if (LabelText != nullptr) LabelText->SetText(equipped ? Equipped : available ? Equip : Unlock);
    Show(TextEquip, ui3 && available && !equipped);
    // An owned or free skin shows no price in any version.
    Show(buttonUnder, false);
    // The cases below only add what a locked skin needs; the price area, icon and text were
    // already reset above.
    if (available) return;

    switch (skin.Price.PriceType) {
        case Price::Type::ORBS:
            Show(buttonUnder, true);
            if (PriceText != nullptr) PriceText->SetText(std::to_string(skin.Price.Value));
            break;
        case Price::Type::ADS:
            Show(AdsIcon, true);
            break;
        case Price::Type::SCORE:
            // Nothing in the shop unlocks it: no button that does nothing.
            Show(Action, false);
            break;
    }
}

void UISkinUnlockSelectButton::OnBtnPressed() {
    // The index is -1 until the first SetSkin, so earlier presses do nothing.
    if (skinIndex < 0) return;
    if (IsAvailable()) {
        GameTools::AnalyticsHelper::EventButtonClick("choose_skin");
        GetContext().Signals().Send(SignalOnSkinChanged{skinIndex});
    } else {
        GameTools::AnalyticsHelper::EventButtonClick("buy_skin");
        GetContext().Signals().Send(SignalPurchaseSkinRequest{skinIndex});
    }
}

void UISkinUnlockSelectButton::HideButtonClick() {
    // The counter runs from 0 to 9: nine presses raise it, and the tenth finds 9, resets it and
    // asks for the token. The reset happens even when RequestToken is empty.
    if (EquipButtonCounter < PressesToShare - 1) {
        ++EquipButtonCounter;
        return;
    }
    EquipButtonCounter = 0;
    if (!RequestToken) return;
    // The answer may come after this component is destroyed. The weak pointer expires once
    // OnDestroy drops alive_, and the callback tests it before touching any member.
    std::weak_ptr<int> alive = alive_;
    RequestToken([this, alive](const std::optional<std::string>& token) {
        if (alive.expired() || !token) return;
        Engine::Log::Info("Instance ID Token received");
        // One share per answer: an answer arriving before the last one was shared sends that first.
        if (ResultInstanceId) ShareNow(*std::exchange(ResultInstanceId, std::nullopt));
        ResultInstanceId = "Instance ID Token " + *token;
    });
}

void UISkinUnlockSelectButton::Update() {
    // The exchange empties the slot before Share runs, so one answer is shared once.
    if (ResultInstanceId) ShareNow(*std::exchange(ResultInstanceId, std::nullopt));
}

void UISkinUnlockSelectButton::ShareNow(const std::string& text) {
    if (Share) Share(text);
}

void UISkinUnlockSelectButton::OnDestroy() {
    alive_.reset();
}

}  // namespace Lumenrun
