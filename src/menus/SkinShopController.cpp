/*
 * Runs the skin shop around one shared save object. Awake loads the settings and the save, and
 * Start fills the list and shows the equipped skin. Tapping a row only previews that skin;
 * equipping and buying arrive as signals, which change the save, write it and then call CheckSkin
 * to redraw. A skin priced in orbs is settled at once, while one priced in ads sends a rewarded
 * video request that this class also handles. The video's callbacks may outlive the shop, so they
 * hold the save themselves and check a weak pointer before touching the controller.
 */
#include "menus/SkinShopController.hpp"

#include <algorithm>

#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "menus/UISkinItem.hpp"
#include "menus/UISkinUnlockSelectButton.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsEvents.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

using GameTools::AnalyticsHelper;

// Returns true only when the skin is new to the list, so a caller can tie the payment to it and a
// repeated call adds no duplicate.
bool AddPurchasedSkin(DataSave& save, int32_t index) {
    if (std::find(save.PurchasedSkins.begin(), save.PurchasedSkins.end(), index) != save.PurchasedSkins.end())
        return false;
    save.PurchasedSkins.push_back(index);
    return true;
}

// Counts zero without settings or a pack, which makes SkinAt return null for every index.
std::size_t SkinShopController::SkinCount() const {
    return settings && settings->SkinPack ? settings->SkinPack->skins.size() : 0;
}

// Turns an index from a save or a signal into a skin, or null when it is out of range: with five
// skins, 0 to 4 pass. The pointer leads into the pack's own list, so it holds only while that list
// is unchanged.
const Skin* SkinShopController::SkinAt(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= SkinCount()) return nullptr;
    return &settings->SkinPack->skins[static_cast<std::size_t>(index)];
}

bool SkinShopController::IsPurchased(int32_t index) const {
    const auto& owned = dataSaves->PurchasedSkins;
    return std::find(owned.begin(), owned.end(), index) != owned.end();
}

// A skin with a price of zero or less counts as owned without being in the purchased list, so
// IsPurchased can be false for it.
bool SkinShopController::IsOwned(int32_t index) const {
    const Skin* skin = SkinAt(index);
    return skin != nullptr && (skin->Price.Value <= 0 || IsPurchased(index));
}

// Leaves settings and dataSaves set whatever happens, because the methods below use them mostly
// without a check. That is why it runs before Start and ends with a valid or zero skin index.
void SkinShopController::Awake() {
    Engine::Context& context = GetContext();
    context.Prefs().SetString("lastLoadedScene", context.ActiveSceneName());
    settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) settings = std::make_shared<GameSettings>();
    try {
        dataSaves = DataSaver::Instance().Load<DataSave>(settings->PathSaves);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the skin shop could not read the save: ") + e.what());
    }
    // Covers both a read that threw and a load that returned nothing.
    if (!dataSaves) dataSaves = std::make_shared<DataSave>();
    // An older save or a smaller skin pack: never index past the pack.
    if (SkinAt(dataSaves->SkinIndex) == nullptr) dataSaves->SkinIndex = 0;
}

void SkinShopController::Start() {
    if (SkinRoot != nullptr) {
        const Engine::Vector3 at = SkinRoot->Position();
        // The jump ends where it starts, so the hero hops in place. It repeats without end, which
        // is why OnDestroy has to kill it.
        hop = GetContext().Tweens().Jump(*SkinRoot, at, 2.0f, 1, 1.0).SetLoops(-1).SetTarget(&gameObject());
    }
    UpdateOrbs();
    UpdateRoll();
    CheckSkin(dataSaves->SkinIndex);
}

void SkinShopController::OnDisable() {
    // The base class has its own work to do here, which this override would otherwise replace.
    ReceiverComponent::OnDisable();
    SaveData();
}

void SkinShopController::OnDestroy() {
    // Expires the weak pointers held by pending video callbacks, which then leave this object
    // alone.
    alive_.reset();
    hop.Kill();
}

// A failed write is logged and not passed on, so the shop carries on with the save in memory.
void SkinShopController::SaveData() const {
    if (!dataSaves || !settings) return;
    try {
        DataSaver::Instance().Save(settings->PathSaves, dataSaves);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("the save could not be written: ") + e.what());
    }
}

void SkinShopController::Toast(std::string_view message) {
    GetContext().Signals().Send(SignalShowToast(message));
}

void SkinShopController::UpdateOrbs() {
    if (TextOrbs != nullptr) TextOrbs->SetText(std::to_string(dataSaves->Orbs));
}

// Rebuilds the list from the pack. The position in skinItems equals the skin's index, and
// CheckSkin relies on that to mark the rows.
void SkinShopController::UpdateRoll() {
    for (UISkinItem* item : skinItems) {
        // Hidden first, so the old row is out of view even if its destruction takes effect later.
        item->gameObject().SetActive(false);
        Destroy(item->gameObject());
    }
    skinItems.clear();
    if (!SkinItemPrefab || SkinRollRoot == nullptr) return;
    for (std::size_t i = 0; i < SkinCount(); ++i) {
        const Skin& skin = settings->SkinPack->skins[i];
        Engine::GameObject& object = Instantiate(*SkinItemPrefab, &SkinRollRoot->transform());
        auto* item = object.GetComponent<UISkinItem>();
        if (item == nullptr) {
            Engine::Log::Error("the skin item template has no UISkinItem");
            Destroy(object);
            // Stops the whole list, since the other rows would come from the same template.
            return;
        }
        object.SetName("Skin_" + std::to_string(i));
        skinItems.push_back(item);
        if (item->Icon != nullptr) {
            // The drawn icon comes first, then the skin's own picture from the assets; with
            // neither, the sprite is null.
            std::shared_ptr<Engine::UI::Sprite> icon = SkinIcon ? SkinIcon(skin) : nullptr;
            if (!icon && !skin.Icon.empty())
                icon = Engine::UI::Sprite::Load(GetContext().Assets(), skin.Icon);
            item->Icon->sprite = icon;
        }
        if (item->Button != nullptr) {
            // A copy for each row, so its listener keeps the index it was made with.
            const auto index = static_cast<int32_t>(i);
            item->Button->onClick.AddListener([this, index] { CheckSkin(index); });
        }
    }
}

// Shows a skin without equipping it: focus changes, the save does not. With skin 0 equipped and a
// tap on 2, Selector is on in row 2 and EquippedSelector stays on in row 0. A caller that equips a
// skin must therefore set SkinIndex in the save first.
void SkinShopController::CheckSkin(int32_t index) {
    Engine::Log::Info("select skin: " + std::to_string(index));
    const Skin* skin = SkinAt(index);
    if (skin == nullptr) return;
    focus = index;
    for (std::size_t i = 0; i < skinItems.size(); ++i) {
        UISkinItem& item = *skinItems[i];
        if (item.Selector != nullptr) item.Selector->SetActive(static_cast<int32_t>(i) == index);
        if (item.EquippedSelector != nullptr)
            item.EquippedSelector->SetActive(static_cast<int32_t>(i) == dataSaves->SkinIndex);
        if (item.Locked != nullptr) item.Locked->SetActive(!IsOwned(static_cast<int32_t>(i)));
    }
    if (TextCurrentSkin != nullptr) TextCurrentSkin->SetText(skin->Name);
    // Passes the purchased list's answer and not IsOwned, so a free skin that was never bought
    // arrives as not purchased, along with its price in the skin.
    const bool purchased = IsPurchased(index);
    if (ButtonSelectSkin != nullptr) ButtonSelectSkin->SetSkin(*skin, index, purchased, dataSaves);

    if (SkinRoot == nullptr) return;
    for (Engine::Transform* child : SkinRoot->Children()) {
        child->gameObject().SetActive(false);
        Destroy(child->gameObject());
    }
    // The old model is already gone here, so a missing template leaves the place empty while the
    // name and the button show the new skin.
    std::shared_ptr<const Engine::Template> hero = SkinTemplate ? SkinTemplate(skin->Prefab) : nullptr;
    if (!hero) {
        Engine::Log::Warning("no hero template for skin: " + skin->Name + " (" + skin->Prefab + ")");
        return;
    }
    Instantiate(*hero, SkinRoot);
}

void SkinShopController::HandleSignal(const SignalOnSkinChanged& signal) {
    const Skin* skin = SkinAt(signal.SkinIndex);
    if (skin == nullptr) return;
    // Set before CheckSkin, which reads it to place the equipped mark.
    dataSaves->SkinIndex = signal.SkinIndex;
    SaveData();
    CheckSkin(signal.SkinIndex);
    AnalyticsHelper::EventSkinUsage(skin->Name);
}

void SkinShopController::HandleSignal(const SignalPurchaseSkinRequest& signal) {
    const Skin* skin = SkinAt(signal.SkinId);
    if (skin == nullptr) return;
    switch (skin->Price.PriceType) {
        case Price::Type::ORBS: {
            if (dataSaves->Orbs < skin->Price.Value) {
                Toast(ConstantMessages::NOT_ENOUGHT_ORBS);
                return;
            }
            // A skin owned already is equipped, never paid for twice.
            if (AddPurchasedSkin(*dataSaves, signal.SkinId)) {
                // Taken only for a new purchase: 120 orbs and a price of 100 leave 20, and the
                // event carries -100.
                dataSaves->Orbs -= skin->Price.Value;
                AnalyticsHelper::EventBuy(skin->Name, GameTools::AnalyticsEvents::BUY_TYPE_SKIN,
                                          -skin->Price.Value);
            }
            dataSaves->SkinIndex = signal.SkinId;
            SaveData();
            UpdateOrbs();
            CheckSkin(signal.SkinId);
            break;
        }
        case Price::Type::ADS: {
            Engine::Log::Info("SignalPurchaseSkinRequest come");
            SignalShowRewardedVideo video;
            video.RewardType = RewardType::SKIN;
            video.SkinId = signal.SkinId;
            // Nothing is unlocked at this point; the skin is granted by the callback of the video
            // request.
            GetContext().Signals().Send(video);
            break;
        }
        case Price::Type::SCORE:
            break;
    }
}

void SkinShopController::HandleSignal(const SignalShowRewardedVideo& signal) {
    // Video requests for other rewards travel as the same signal and are not for the shop.
    if (signal.RewardType != RewardType::SKIN) return;
    Engine::Log::Info("skin as reward");
    const int32_t id = signal.SkinId;
    if (SkinAt(id) == nullptr) return;
    // Skipped videos count as loaded. Otherwise the check set in Videos decides, and the
    // advertising service is asked only when none is set.
    const bool loaded =
        SkipVideos || (Videos.IsLoaded ? Videos.IsLoaded() : Advertising::IsRewardedVideoLoaded());
    if (!loaded) {
        Toast(ConstantMessages::REWARDED_VIDEO_NOT_LOADED);
        AnalyticsHelper::EventRewardedVideoPlacement(Placement, false);
        return;
    }
    // The answer may come after the shop is gone: it holds the save, not the shop.
    auto save = dataSaves;
    const std::string path = settings->PathSaves;
    std::weak_ptr<int> alive = alive_;
    // Through its interstitial fall-back a request may answer both ways: the reward counts once,
    // and a failure after it is not reported.
    auto granted = std::make_shared<bool>(false);
    // Grants the skin. The save and its path are held by value, so the reward is added and written
    // even after the shop is gone; only the steps that concern the open shop depend on alive.
    auto watched = [this, save, path, id, alive, granted, report = !SkipVideos] {
        if (*granted) return;
        *granted = true;
        Engine::Log::Info("rewarded callback");
        AddPurchasedSkin(*save, id);
        // Once the player has left, the skin is added but not equipped.
        if (!alive.expired()) save->SkinIndex = id;
        try {
            DataSaver::Instance().Save(path, save);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("the save could not be written: ") + e.what());
        }
        if (!alive.expired()) CheckSkin(id);
        if (report) AnalyticsHelper::EventRewardedVideoPlacement(Placement, true);
    };
    if (SkipVideos) {
        // Runs the grant straight away, with the same steps as a watched video except for the
        // analytics event.
        watched();
        return;
    }
    // Shares the granted flag with watched. The failure is reported even when the shop is gone,
    // but the toast is sent only while it exists.
    auto failed = [this, alive, granted] {
        if (*granted) return;
        if (!alive.expired()) Toast(ConstantMessages::REWARDED_VIDEO_NOT_LOADED);
        AnalyticsHelper::EventRewardedVideoPlacement(Placement, false);
    };
    if (Videos.Show)
        Videos.Show(watched, failed);
    else
        Advertising::ShowRewardVideo(GetContext(), watched, failed);
}

void SkinShopController::OnClickBack() {
    AnalyticsHelper::EventButtonClick("skin_shop_back");
    const auto scenes = Session::Instance().ScenesMap();
    // Falls back to the default scene name when there is no scene map or its entry is empty.
    GetContext().LoadScene(scenes && !scenes->MenuScene.empty() ? scenes->MenuScene : "MenuScene");
}

}  // namespace Lumenrun
