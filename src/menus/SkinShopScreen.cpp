/*
 * Assembles the skin shop from code: a 3D preview holder, the controller, and a canvas with the
 * header, the skin roll and the action button. The controller is created first and its widget
 * pointers are filled in as the widgets come into being; it then drives the screen through them.
 * Presses travel the other way, through listeners that call the controller or the select button.
 * The roll starts empty: the controller receives a template for one icon, and a layout component
 * centres the icons that end up under the roll.
 */
#include "menus/SkinShopScreen.hpp"

#include <vector>

#include "core/InstanceBox.hpp"
#include "core/Signals.hpp"
#include "menus/MenuArt.hpp"
#include "menus/SkinIcons.hpp"
#include "menus/SkinShopController.hpp"
#include "menus/UISkinItem.hpp"
#include "menus/UISkinUnlockSelectButton.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/sdk/FirebaseSdk.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Clipboard.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Widgets.hpp"
#include "presentation/UIToast.hpp"
#include "services/FirebaseManager.hpp"

namespace Lumenrun {

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::UI::Image;
using Engine::UI::Label;
using Engine::UI::Picture;
using Engine::UI::RectTransform;
using Engine::UI::Widget;
using P = MenuPalette;

// Also the base of the toast's offset, which is 96 + 50 = 146, so a taller header pushes the toast
// down with it.
constexpr float kHeaderHeight = 96;
constexpr float kIconSize = 96;
// Measured centre to centre, so the 96-unit cards stand 18 apart. The focus frame is 110 wide and
// reaches 7 units past its card, leaving 11 to the next one. Seven icons span 6 * 114 + 96 = 780
// of the roll's 860 units; eight would need 894.
constexpr float kIconStep = 114;

// An image without a sprite keeps its type and stays a plain coloured rectangle, so a missing
// picture needs no special case at the call sites.
void Sliced(Image& image, float scale) {
    if (image.sprite == nullptr) return;
    image.Type = Engine::UI::ImageType::Sliced;
    image.SliceScale = scale;
}

// A control without a label or a look: presses pass to `onPress` (it is no focus stop of the
// keyboard navigation, unlike a Button).
class HiddenControl : public Engine::Component, public Engine::IPointerClickHandler {
public:
    // May stay empty; a click is then ignored.
    std::function<void()> onPress;
    void OnPointerClick(Engine::PointerEventData& /*eventData*/) override {
        if (onPress) onPress();
    }
};

// Lays the roll's active icons out in one row, centred, `step` apart.
class RollLayout : public Engine::Component {
public:
    float step = kIconStep;

protected:
    // Runs again on each update, so an icon that is added, hidden or shown later gets its place
    // without anyone asking for a new layout. Hidden children are skipped and leave no gap.
    void Update() override {
        std::vector<RectTransform*> icons;
        for (Engine::Transform* child : transform().Children())
            if (child->gameObject().ActiveSelf())
                if (auto* rect = child->gameObject().GetComponent<RectTransform>()) icons.push_back(rect);
        // Centre of the first icon, chosen so that the row is symmetric about 0. Three icons: -114
        // * 3 / 2 + 57 = -114, giving -114, 0 and 114. Four icons start at -171 and end at 171.
        // With none, the loop below does nothing.
        const float start = -step * static_cast<float>(icons.size()) / 2 + step / 2;
        for (std::size_t i = 0; i < icons.size(); ++i) {
            // Replaces the left-edge anchors from the icon template; the offsets are counted from
            // the roll's centre and would be wrong against another anchor.
            icons[i]->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            icons[i]->AnchoredPosition = {start + step * static_cast<float>(i), 0};
        }
    }
};

Engine::UI::Button& IconButton(Engine::Context& ctx, MenuArt& art, const char* name, RectTransform& parent,
                               Vector2 anchor, Vector2 position, const char* icon, Color accent,
                               std::function<void()> onClick) {
    auto& rect = Widget(ctx, name, parent, anchor, position, {64, 64});
    auto& image = rect.gameObject().AddComponent<Image>();
    image.sprite = art.Sprite("button");
    Sliced(image, 0.5f);
    auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    button.onClick.AddListener(std::move(onClick));
    Picture(ctx, "Icon", rect, {0.5f, 0.5f}, {0, 0}, {36, 36}, accent, art.Sprite(icon));
    return button;
}

// One roll icon: the frame, the skin's picture, the focus frame and the equipped mark.
std::shared_ptr<const Engine::Template> SkinItemTemplate(MenuArt& art, Color accent) {
    // The sprites are looked up once and captured by value. The builder below runs later, whenever
    // an icon is instantiated, so it must not hold references to this function's parameters; it
    // takes the context from the new object instead.
    auto card = art.Sprite("row");
    auto frame = art.Sprite("button");
    auto glyph = art.Sprite("star");
    auto padlock = art.Sprite("lock");
    return std::make_shared<const Engine::Template>(
        "SkinItem", [card, frame, glyph, padlock, accent](Engine::GameObject& root) {
            Engine::Context& ctx = root.GetContext();
            auto& rect = root.AddComponent<RectTransform>();
            rect.SetAnchors({0, 0.5f}, {0, 0.5f});
            rect.SizeDelta = {kIconSize, kIconSize};
            auto& back = root.AddComponent<Image>();
            back.sprite = card;
            Sliced(back, 0.45f);
            auto& item = root.AddComponent<UISkinItem>();
            auto& button = root.AddComponent<Engine::UI::Button>();
            button.TargetGraphic = &back;
            item.Button = &button;
            // The focus frame glows round the card, under the picture.
            auto& selector = Picture(ctx, "Selector", rect, {0.5f, 0.5f}, {0, 0},
                                     {kIconSize + 14, kIconSize + 14}, accent, frame);
            Sliced(selector, 0.5f);
            item.Selector = &selector.gameObject();
            auto& icon =
                Picture(ctx, "Icon", rect, {0.5f, 0.5f}, {0, 0}, {kIconSize - 22, kIconSize - 22}, P::White);
            item.Icon = &icon;
            auto& lock = Picture(ctx, "Locked", rect, {1, 0}, {-16, 16}, {26, 26}, P::TextDim, padlock);
            item.Locked = &lock.gameObject();
            auto& mark = Picture(ctx, "EquippedSelector", rect, {1, 1}, {-12, -12}, {34, 34}, P::Gold, glyph);
            item.EquippedSelector = &mark.gameObject();
            // The focus frame and the equipped mark start hidden, while the lock stays visible
            // until the item's state is set.
            selector.gameObject().SetActive(false);
            mark.gameObject().SetActive(false);
        });
}

// The toast is sent after a successful copy; when copying fails the player sees nothing.
void DesktopShare(Engine::Context& ctx, const std::string& text) {
    if (Engine::CopyToClipboard(ctx, text)) ctx.Signals().Send(SignalShowToast("Copied to the clipboard"));
}

// Without a current manager it returns without calling `answer`, so a caller must not depend on
// getting a reply.
void RequestMessagingToken(const UISkinUnlockSelectButton::TokenAnswer& answer) {
    Kelmora::Utils::FirebaseManager* manager = Kelmora::Utils::FirebaseManager::Current();
    if (manager == nullptr) return;
    manager->Sdk().Messaging().RequestTokenAsync(answer);
}

}  // namespace

SkinShopController& BuildSkinShopScreen(Engine::Context& ctx, const SkinShopScreenOptions& options) {
    MenuArt& art = MenuArt::Of(ctx);
    // Any other string, an empty one included, gives the look of versions 1 and 2.
    const bool ui3 = options.UIVersion == "3";
    const Color accent = ui3 ? P::Pink : P::Cyan;

    auto& skinRoot = ctx.CreateGameObject("SkinRoot");
    skinRoot.transform().SetPosition(options.PreviewPosition);

    auto& controllerObject = ctx.CreateGameObject("SkinShopController");
    // The controller's pointers are still null here and are filled in one by one below, so its
    // roll and preview must not be used before this function has finished.
    auto& controller = controllerObject.AddComponent<SkinShopController>();
    controller.SkipVideos = options.SkipVideos;
    controller.SkinTemplate = options.SkinTemplate;
    controller.SkinRoot = &skinRoot.transform();
    if (options.RenderIcons && options.SkinTemplate) {
        // The functions are copied into the lambda, which is called after `options` may be gone.
        // When this branch is skipped, `SkinIcon` stays unset and the controller falls back to the
        // skins' `Icon` resources.
        controller.SkinIcon = [&ctx, templates = options.SkinTemplate,
                               dress = options.DressCamera](const Skin& skin) {
            return SkinIcons::Of(ctx).For(ctx, skin, templates, dress);
        };
    }

    auto& canvasObject = ctx.CreateGameObject("SkinShopScreen");
    auto& canvas = canvasObject.AddComponent<Engine::UI::Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvas.MatchWidthOrHeight = 1;  // 720 units high on every screen, like the menu
    auto& root = canvasObject.AddComponent<RectTransform>();

    // Header: back, title (the hidden control lies over it), the orbs balance.
    auto& header = Widget(ctx, "Header", root, {0.5f, 1}, {0, 0}, {0, kHeaderHeight});
    // Turns the point-anchored widget into a bar across the full top edge. With stretched anchors
    // the width in `SizeDelta` is added to the parent's, so 0 means exactly as wide as the canvas,
    // and the top pivot makes the bar hang down from the edge.
    header.SetAnchors({0, 1}, {1, 1});
    header.Pivot = {0.5f, 1};
    header.SizeDelta = {0, kHeaderHeight};
    header.gameObject().AddComponent<Image>().color = P::WithAlpha(P::Background, 0.85f);
    Picture(ctx, "Line", header, {0.5f, 0}, {0, 1}, {1100, 2}, P::WithAlpha(accent, 0.5f));
    IconButton(ctx, art, "ButtonBack", header, {0, 0.5f}, {60, 0}, "back", accent,
               [&controller] { controller.OnClickBack(); });
    auto& title = Label(ctx, "Title", header, {ui3 ? 0.5f : 0.0f, 0.5f}, {ui3 ? 0.0f : 290.0f, 0}, {380, 70},
                        "SKIN SHOP", 44, true);
    title.color = accent;
    if (!ui3) title.Alignment = Engine::UI::TextAnchor::MiddleLeft;
    auto& orbs = Widget(ctx, "Orbs", header, {1, 0.5f}, {-130, 0}, {200, 64});
    auto& orbsBack = orbs.gameObject().AddComponent<Image>();
    orbsBack.sprite = art.Sprite("status_bar");
    orbsBack.color = P::White;
    Sliced(orbsBack, 0.4f);
    // The balance is for display, so its background must not catch presses.
    orbsBack.RaycastTarget = false;
    Picture(ctx, "Icon", orbs, {0, 0.5f}, {38, 0}, {42, 42}, P::White, art.Sprite("orb"));
    auto& orbsText = Label(ctx, "TextOrbs", orbs, {0, 0.5f}, {124, 0}, {120, 56}, "0", 32, true);
    orbsText.color = P::Gold;
    controller.TextOrbs = &orbsText;

    // Under the 3D area: the name, the roll, the action button.
    auto& rollPanel =
        Picture(ctx, "RollPanel", root, {0.5f, 0}, {0, 186}, {880, 196}, P::White, art.Sprite("panel"));
    Sliced(rollPanel, 0.5f);
    // The name and the roll lie on the panel, which covers heights 88 to 284: the name takes 218
    // to 270, the icons 104 to 200. The action button below takes 20 to 92. Move these together,
    // or they will collide.
    auto& name = Label(ctx, "TextCurrentSkin", root, {0.5f, 0}, {0, 244}, {700, 52}, "", 36, true);
    name.color = P::Text;
    controller.TextCurrentSkin = &name;

    auto& roll = Widget(ctx, "SkinRoll", root, {0.5f, 0}, {0, 152}, {860, kIconSize});
    // Has to sit on the roll object itself, because it arranges its own transform's children.
    roll.gameObject().AddComponent<RollLayout>();
    controller.SkinRollRoot = &roll;
    controller.SkinItemPrefab = SkinItemTemplate(art, accent);

    auto& shopButton = Widget(ctx, "ButtonSelectSkin", root, {0.5f, 0}, {0, 56}, {380, 72});
    auto& select = shopButton.gameObject().AddComponent<UISkinUnlockSelectButton>();
    select.UI3 = ui3;
    // The clickable part is a child of the object that carries `UISkinUnlockSelectButton`, so
    // hiding `Action` leaves that component active.
    auto& action = Widget(ctx, "Action", shopButton, {0.5f, 0.5f}, {0, 0}, {380, 72});
    auto& actionImage = action.gameObject().AddComponent<Image>();
    actionImage.sprite = art.Sprite(ui3 ? "button_own" : "button");
    Sliced(actionImage, 0.6f);
    auto& actionButton = action.gameObject().AddComponent<Engine::UI::Button>();
    actionButton.TargetGraphic = &actionImage;
    actionButton.onClick.AddListener([&select] { select.OnBtnPressed(); });
    select.Action = &action.gameObject();
    auto& label = Label(ctx, "Label", action, {0.5f, 0.5f}, {0, 0}, {200, 56}, "", 32, true);
    label.color = P::Text;
    select.LabelText = &label;
    // The price area: an orb and the price, right of the label.
    auto& price = Widget(ctx, "Price", action, {1, 0.5f}, {-62, 0}, {100, 52});
    Picture(ctx, "Orb", price, {0, 0.5f}, {14, 0}, {30, 30}, P::White, art.Sprite("orb"));
    auto& priceText = Label(ctx, "PriceText", price, {0, 0.5f}, {62, 0}, {70, 48}, "", 26, true);
    priceText.color = P::Gold;
    select.PriceText = &priceText;
    // The price area, this icon and the equip mark share the right end of the button and would
    // overlap, so they are not meant to be visible together. None of them is hidden here; that is
    // left to the select button.
    auto& ads = Picture(ctx, "AdsIcon", action, {1, 0.5f}, {-48, 0}, {42, 42}, P::Gold, art.Sprite("video"));
    select.AdsIcon = &ads.gameObject();
    // Interface 3's equip decoration: a mark beside the label of a skin that can be equipped.
    auto& equip =
        Picture(ctx, "TextEquip", action, {1, 0.5f}, {-48, 0}, {36, 36}, P::Pink, art.Sprite("play"));
    select.TextEquip = &equip.gameObject();
    controller.ButtonSelectSkin = &select;
    select.RequestToken = RequestMessagingToken;
    // The fallback keeps a reference to the context, so the button must not outlive it.
    select.Share =
        options.Share ? options.Share : [&ctx](const std::string& text) { DesktopShare(ctx, text); };

    // The hidden control: over the title, no look of its own.
    auto& hidden = Widget(ctx, "HiddenControl", title.GetComponent<RectTransform>()->transform(),
                          {0.5f, 0.5f}, {0, 0}, {380, 70});
    // Fully transparent, yet needed: the image is what gives the pointer something to hit. It is a
    // child of the title with the same 380 by 70 size, so it follows the title in both layouts.
    hidden.gameObject().AddComponent<Image>().color = Color{0, 0, 0, 0};
    hidden.gameObject().AddComponent<HiddenControl>().onPress = [&select] { select.HideButtonClick(); };

    // The game's toast (the menu's and the HUD's), under the header.
    BuildToast(ctx, root.transform(), art.Sprite("button"), true, kHeaderHeight + 50);
    return controller;
}

}  // namespace Lumenrun
