#include "app/AdOverlayView.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Widgets.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Glowdash::App {

using Engine::Sdk::AdFormat;

void AdOverlayView::Present(AdFormat format, double seconds) {
    format_ = format;
    seconds_ = std::max(0.0, seconds);
    startedAt_ = GetContext().GetTime().RealTime();
    shown_ = true;
    if (TextKind != nullptr)
        TextKind->SetText(format == AdFormat::RewardedVideo ? "Rewarded video" : "Interstitial");
    if (TextClose != nullptr)
        TextClose->SetText(format == AdFormat::RewardedVideo ? "Close (no reward)" : "Close");
    if (Panel != nullptr) Panel->SetActive(true);
    Refresh();
}

void AdOverlayView::Dismiss() {
    shown_ = false;
    if (Panel != nullptr) Panel->SetActive(false);
}

double AdOverlayView::SecondsLeft() const {
    if (!shown_) return 0;
    const double elapsed = GetContext().GetTime().RealTime() - startedAt_;
    return std::max(0.0, seconds_ - elapsed);
}

bool AdOverlayView::CanClose() const {
    if (!shown_) return false;
    const double closeAfter =
        format_ == AdFormat::RewardedVideo ? RewardedCloseSeconds : InterstitialCloseSeconds;
    return GetContext().GetTime().RealTime() - startedAt_ >= std::min(closeAfter, seconds_);
}

void AdOverlayView::Update() {
    if (shown_) Refresh();
}

void AdOverlayView::Refresh() {
    const int left = static_cast<int>(std::ceil(SecondsLeft()));
    if (TextCountdown != nullptr) {
        const char* what = format_ == AdFormat::RewardedVideo ? "Reward in " : "Ad ends in ";
        TextCountdown->SetText(what + std::to_string(left) + " s");
    }
    if (ButtonClose != nullptr) {
        const bool closable = CanClose();
        if (ButtonClose->gameObject().ActiveSelf() != closable) ButtonClose->gameObject().SetActive(closable);
    }
}

void AdOverlayView::OnDestroy() {
    if (network != nullptr) network->SetOverlay(nullptr);
    network = nullptr;
}

AdOverlayView& CreateAdOverlay(Engine::Context& ctx, Engine::Sdk::LocalAdNetwork& network) {
    using namespace Engine::UI;
    auto& canvasObject = ctx.CreateGameObject("AdOverlay");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvas.SortingOrder = AdOverlayView::SortingOrder;
    canvasObject.AddComponent<RectTransform>();
    ctx.Objects().DontDestroyOnLoad(canvasObject);
    auto& view = canvasObject.AddComponent<AdOverlayView>();
    view.network = &network;

    // The panel covers the screen and takes every press, so the scene below gets none.
    auto& panel = ctx.CreateGameObject("Panel", &canvasObject.transform());
    panel.AddComponent<RectTransform>().Stretch();
    panel.AddComponent<Image>().color = {0.01f, 0.01f, 0.03f, 0.94f};
    view.Panel = &panel;
    Engine::Transform& p = panel.transform();

    // The ad itself: a framed area; a press on it is a click on the ad.
    auto& area = Widget(ctx, "Ad", p, {0.5f, 0.5f}, {0, 10}, {760, 430});
    auto& areaImage = area.gameObject().AddComponent<Image>();
    areaImage.color = {0.16f, 0.1f, 0.3f, 1.0f};
    auto& adButton = area.gameObject().AddComponent<Button>();
    adButton.TargetGraphic = &areaImage;
    adButton.Focusable = false;  // Enter waits for the close button; the keys never click the ad
    adButton.onClick.AddListener([&view] {
        if (view.network != nullptr && view.Shown()) view.network->ClickAd();
    });
    view.ButtonAd = &adButton;
    Engine::Transform& a = area.transform();
    Label(ctx, "Title", a, {0.5f, 0.5f}, {0, 90}, {700, 70}, "Advertisement", 60, true);
    view.TextKind = &Label(ctx, "Kind", a, {0.5f, 0.5f}, {0, 20}, {700, 40}, "", 30);
    view.TextKind->color = {1, 1, 1, 0.7f};
    view.TextCountdown = &Label(ctx, "Countdown", a, {0.5f, 0.5f}, {0, -60}, {700, 50}, "", 36, true);
    view.TextCountdown->color = {1.0f, 0.82f, 0.3f, 1.0f};
    auto& note =
        Label(ctx, "Note", a, {0.5f, 0.5f}, {0, -150}, {700, 30}, "a stand-in for the ad network", 20);
    note.color = {1, 1, 1, 0.4f};

    // The close control, top right of the screen.
    auto& close = Widget(ctx, "Close", p, {1, 1}, {-130, -50}, {220, 60});
    auto& closeImage = close.gameObject().AddComponent<Image>();
    closeImage.color = {1, 1, 1, 0.16f};
    auto& closeButton = close.gameObject().AddComponent<Button>();
    closeButton.TargetGraphic = &closeImage;
    closeButton.onClick.AddListener([&view] {
        if (view.network != nullptr && view.CanClose()) view.network->CloseAd();
    });
    view.ButtonClose = &closeButton;
    view.TextClose =
        &Label(ctx, "Label", close.transform(), {0.5f, 0.5f}, {0, 0}, {220, 60}, "Close", 28, true);
    close.gameObject().SetActive(false);

    panel.SetActive(false);
    network.SetOverlay(&view);
    return view;
}

}  // namespace Glowdash::App
