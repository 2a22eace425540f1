/*
 * Builds the menu scene in code and wires it to one MenuController. The controller is created
 * first, because the list, header buttons and panels capture it by reference in their callbacks.
 * The screens are then added under one canvas from back to front, so the order of creation decides
 * what covers what. The controller receives plain pointers to the list, browser, importing panel
 * and loading screen; the last three start hidden.
 */
#include "menus/MenuScreen.hpp"

#include "core/PlayerPreferences.hpp"
#include "core/Signals.hpp"
#include "menus/AudioCalibration.hpp"
#include "menus/MainMenuListAdapter.hpp"
#include "menus/MenuArt.hpp"
#include "menus/MenuController.hpp"
#include "menus/SettingsPanel.hpp"
#include "menus/UITrackLoadScreen.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FrameLoop.hpp"
#include "platform/sdk/UrlOpener.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Widgets.hpp"
#include "presentation/UIToast.hpp"
#include "usertracks/FileBrowserListAdapter.hpp"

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

// Shared by the header and the list, so that the list begins where the header ends.
constexpr float kHeaderHeight = 96;
constexpr float kListWidth = 900;

// Creates a child that fills its parent, as the base for backgrounds and full-screen panels.
RectTransform& Full(Engine::Context& ctx, const char* name, Engine::Transform& parent) {
    auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<RectTransform>();
    rect.Stretch();
    return rect;
}

// An empty or null text makes an icon-only button with the icon in the centre; otherwise the icon
// moves to the left edge and the label takes the rest. At width 200 the label is 130 wide and
// placed at 117, which is 34 + (200 - 34) / 2.
Engine::UI::Button& HeaderButton(Engine::Context& ctx, MenuArt& art, const char* name,
                                 Engine::Transform& parent, Vector2 anchor, Vector2 position, float width,
                                 const char* icon, const char* text, Color accent,
                                 std::function<void()> onClick) {
    auto& rect = Widget(ctx, name, parent, anchor, position, {width, 64});
    auto& image = rect.gameObject().AddComponent<Image>();
    image.color = P::White;
    image.sprite = art.Sprite("button");
    // Slicing is set only when the art has the sprite; without it the button remains a plain white
    // rectangle.
    if (image.sprite) {
        image.Type = Engine::UI::ImageType::Sliced;
        image.SliceScale = 0.5f;
    }
    auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    button.onClick.AddListener(std::move(onClick));
    const bool labelled = text != nullptr && *text != '\0';
    Picture(ctx, "Icon", rect, {labelled ? 0.0f : 0.5f, 0.5f}, {labelled ? 36.0f : 0.0f, 0}, {36, 36}, accent,
            art.Sprite(icon));
    if (labelled) {
        auto& label =
            Label(ctx, "Text", rect, {0, 0.5f}, {34 + (width - 34) / 2, 0}, {width - 70, 56}, text, 24, true);
        label.color = P::Text;
    }
    return button;
}

// Builds the pulsing ring beside the title together with its small state machine. The trigger
// names "disco" and "stopDisco" are the same ones the song rows set on their own animator.
void BuildDiscoVisualizer(Engine::Context& ctx, Engine::Transform& parent, Vector2 anchor, Vector2 position) {
    auto& ring =
        Picture(ctx, "DiscoVisualizator", parent, anchor, position, {64, 64}, P::WithAlpha(P::Pink, 0.9f));
    ring.sprite = MenuArt::Of(ctx).Sprite("ring");
    // A generated circle stands in when the art has no ring, so the visualizer is still visible.
    if (ring.sprite == nullptr) ring.sprite = Engine::UI::Sprite::Circle(64);
    ring.gameObject().SetTag("DiscoVisualizator");
    auto controller = std::make_shared<Engine::UI::AnimatorController>();
    using Engine::UI::AnimatedProperty;
    // Both keys of each curve are equal, so this looping clip simply holds the ring small and
    // faint: 64 units at scale 0.8 is 51.2.
    Engine::UI::AnimationClip idle{"idle", 0.1f, true, {}};
    idle.tracks.push_back({AnimatedProperty::ScaleAll, Engine::AnimationCurve({{0, 0.8f}, {0.1f, 0.8f}})});
    idle.tracks.push_back({AnimatedProperty::Alpha, Engine::AnimationCurve({{0, 0.45f}, {0.1f, 0.45f}})});
    // One beat lasts half a second: the ring swells from 64 to 80 units at 0.12 s, then shrinks
    // back while it fades to 0.6. The alpha jumps back to 1 as the loop restarts, which gives each
    // beat its flash.
    Engine::UI::AnimationClip disco{"disco", 0.5f, true, {}};
    disco.tracks.push_back(
        {AnimatedProperty::ScaleAll, Engine::AnimationCurve({{0, 1.0f}, {0.12f, 1.25f}, {0.5f, 1.0f}})});
    disco.tracks.push_back({AnimatedProperty::Alpha, Engine::AnimationCurve({{0, 1.0f}, {0.5f, 0.6f}})});
    controller->AddState("idle", idle);
    controller->AddState("disco", disco);
    // Starting from AnyState lets either trigger act whichever clip is running.
    controller->AddTransition(Engine::UI::AnimatorController::AnyState, "disco", "disco");
    controller->AddTransition(Engine::UI::AnimatorController::AnyState, "stopDisco", "idle");
    ring.gameObject().AddComponent<Engine::UI::Animator>().controller = controller;
    // The core is a child of the ring, so it follows the ring's scaling.
    Picture(ctx, "Core", ring.transform(), {0.5f, 0.5f}, {0, 0}, {28, 28}, P::Pink).sprite =
        Engine::UI::Sprite::Circle(28);
}

// Does nothing without a sprite, so it must be called after the sprite is assigned; otherwise the
// image stays unsliced.
void Sliced(Image& image, float scale) {
    if (image.sprite == nullptr) return;
    image.Type = Engine::UI::ImageType::Sliced;
    image.SliceScale = scale;
}

// The device file browser over the whole screen; closing it answers an empty choice.
MenuFileBrowser BuildDeviceBrowser(Engine::Context& ctx, Engine::Transform& parent) {
    auto& area = Full(ctx, "FileBrowserArea", parent);
    FileBrowserListAdapter& browser = BuildFileBrowserPanel(ctx, area.transform(), "/");
    // Closing sends a default response through the same signal as a real choice, so MenuController
    // has one place where browsing ends.
    browser.OnClose = [&ctx] { ctx.Signals().Send(SignalUserTrackSelectResponse{}); };
    MenuFileBrowser out;
    out.Panel = browser.Panel;
    // The folder is set before Open, so that the browser opens with the new top folder. The
    // callback holds a reference to the browser and must not be called after the panel is
    // destroyed.
    out.ListFolder = [&browser](const std::string& setting) {
        browser.TopFolder = FileBrowserTopFolder(setting);
        browser.Open();
    };
    return out;
}

}  // namespace

void AddSettingsEntries(Engine::Context& ctx, SettingsPanel& panel, AudioCalibration& calibration) {
    using Prefs = PlayerPreferences;
    // The callbacks below outlive this call, so they copy a pointer to the context; the context
    // and the calibration screen must both outlive the panel.
    Engine::Context* c = &ctx;
    panel.AddSteps(Prefs::AudioOffsetKey, "Audio offset", Prefs::AudioOffsetMin, Prefs::AudioOffsetMax, 5, 0,
                   "ms", [c](int) { ApplyAudioPreferences(*c); });
    panel.AddAction("Calibrate", "Tap to the beat", "Calibrate", [&calibration] { calibration.Show(); });
    panel.AddSteps(Prefs::MusicVolumeKey, "Music volume", 0, 100, 10, 100, "%");
    panel.AddSteps(Prefs::EffectsVolumeKey, "Effects volume", 0, 100, 10, 100, "%");
    panel.AddToggle(Prefs::LaneSnapKey, "Lane snapping (keys)", true);
    // The callback applies this change at once. The VSync and frame cap entries have no callback,
    // in line with their "next start" labels.
    panel.AddToggle(Prefs::FullscreenKey, "Fullscreen", false,
                    [c](bool on) { c->GetScreen().RequestFullScreen(on); });
    panel.AddToggle(Engine::FramePacing::VsyncKey, "VSync (next start)", true);
    panel.AddChoice(Engine::FramePacing::FrameCapKey, "Frame cap (next start)",
                    {{"0", "None"}, {"30", "30"}, {"60", "60"}, {"120", "120"}, {"144", "144"}}, "0");
    panel.AddChoice(Prefs::LanguageKey, "Language",
                    {{"", "System"}, {"English", "English"}, {"Russian", "Russian"}}, "");
}

// Version "3" gets the pink accent and a centred title; any other value gets cyan and a title at
// the left.
MenuController& BuildMenuScreen(Engine::Context& ctx, const MenuScreenOptions& options) {
    MenuArt& art = MenuArt::Of(ctx);
    const bool ui3 = options.UIVersion == "3";
    const Color accent = ui3 ? P::Pink : P::Cyan;

    auto& controllerObject = ctx.CreateGameObject("MenuController");
    auto& audio = controllerObject.AddComponent<Engine::AudioSource>();
    // No clip is set at build time, so the source must not start by itself; the controller plays
    // previews on it later.
    audio.SetPlayOnAwake(false);
    auto& controller = controllerObject.AddComponent<MenuController>();
    controller.AudioSource = &audio;
    controller.SkipVideos = options.SkipVideos;
    controller.OpenUrl =
        options.OpenUrl ? options.OpenUrl : [](const std::string& url) { Engine::Sdk::OpenUrl(url); };

    auto& canvasObject = ctx.CreateGameObject("MenuScreen");
    auto& canvas = canvasObject.AddComponent<Engine::UI::Canvas>();
    // With the height matched, a 1920x1080 window has a scale of 1.5 and is 1280 units wide, while
    // 2400x1080 is 1600 units wide. Content must therefore be anchored to an edge or the centre,
    // not placed by absolute width.
    canvas.ReferenceResolution = {1280, 720};
    canvas.MatchWidthOrHeight = 1;  // the height is 720 units on every screen; the width follows
    canvasObject.AddComponent<RectTransform>();
    Engine::Transform& root = canvasObject.transform();

    auto& background = Full(ctx, "Background", root);
    background.gameObject().AddComponent<Image>().color = P::Background;

    // The song list: rows for the visible items only, clipped to the list's rectangle.
    auto& list = ctx.CreateGameObject("TrackList", &root).AddComponent<RectTransform>();
    // Anchored to the full height with a fixed width. The height is the canvas less the header,
    // 720 - 96 = 624, and the shift of 48 downwards puts the whole gap at the top.
    list.SetAnchors({0.5f, 0}, {0.5f, 1});
    list.SizeDelta = {kListWidth, -kHeaderHeight};
    list.AnchoredPosition = {0, -kHeaderHeight / 2};
    list.gameObject().AddComponent<Engine::UI::RectMask2D>();
    list.gameObject().AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes drags and the wheel
    auto& adapter = list.gameObject().AddComponent<MainMenuListAdapter>();
    adapter.RowBackdrop = P::Background;  // the rows lie on the plain background
    // These callbacks hold the controller by reference, so it must live as long as the list.
    adapter.Actions.AddOrbs = [&controller] { controller.OnClickAddOrbs(); };
    adapter.Actions.SkinShop = [&controller] { controller.OnClickSkinShop(); };
    adapter.Actions.LoadUserTrack = [&controller] { controller.OnClickLoadUserTrack(); };
    controller.MenuListAdapter = &adapter;
    controller.TrackListScrollView = &list.gameObject();

    auto& header = ctx.CreateGameObject("Header", &root).AddComponent<RectTransform>();
    // Stretches across the top edge; the pivot at the top makes the 96 units hang down from it.
    header.SetAnchors({0, 1}, {1, 1});
    header.Pivot = {0.5f, 1};
    header.SizeDelta = {0, kHeaderHeight};
    header.gameObject().AddComponent<Image>().color = P::WithAlpha(P::Background, 0.85f);
    Picture(ctx, "Line", header, {0.5f, 0}, {0, 1}, {kListWidth + 200, 2}, P::WithAlpha(accent, 0.5f));
    if (ui3) {
        BuildDiscoVisualizer(ctx, header.transform(), {0.5f, 0.5f}, {-190, 0});
        Label(ctx, "Title", header, {0.5f, 0.5f}, {30, 0}, {380, 70}, "GLOW DASH", 48, true).color = accent;
    } else {
        BuildDiscoVisualizer(ctx, header.transform(), {0, 0.5f}, {60, 0});
        auto& title = Label(ctx, "Title", header, {0, 0.5f}, {290, 0}, {380, 70}, "GLOW DASH", 48, true);
        title.color = accent;
        title.Alignment = Engine::UI::TextAnchor::MiddleLeft;
    }
    // Offsets are centres measured from the right edge. The 200 wide button covers -510 to -310,
    // and the 64 wide ones sit at -250, -170 and -90, leaving gaps of 16 between them. The slot at
    // -170 is filled further down, once the settings panel exists. Moving or widening one button
    // means checking its neighbours.
    HeaderButton(ctx, art, "ButtonLoadUserTrack", header.transform(), {1, 0.5f}, {-410, 0}, 200, "folder",
                 "Own song", P::Pink, [&controller] { controller.OnClickLoadUserTrack(); });
    HeaderButton(ctx, art, "ButtonSkinShop", header.transform(), {1, 0.5f}, {-250, 0}, 64, "skins", "",
                 P::Violet, [&controller] { controller.OnClickSkinShop(); });
    HeaderButton(ctx, art, "ButtonPrivacy", header.transform(), {1, 0.5f}, {-90, 0}, 64, "privacy", "",
                 P::TextDim, [&controller] { controller.OnClickPP(); });

    // The file browser takes the list's place while the player picks a file.
    MenuFileBrowser browser =
        options.BuildFileBrowser ? options.BuildFileBrowser(ctx, root) : BuildDeviceBrowser(ctx, root);
    // The options may supply their own browser, and its panel may be null, hence the check before
    // hiding it. ListFolder can be empty too, in which case the browser is only shown.
    controller.FileBrowser = browser.Panel;
    controller.ListFolder = browser.ListFolder;
    if (browser.Panel != nullptr) browser.Panel->SetActive(false);

    // Over the list while an own track is analysed; a tap closes its error.
    auto& importing = Full(ctx, "ImportingPanel", root);
    auto& dim = importing.gameObject().AddComponent<Image>();
    dim.color = P::Dim;
    auto& dismiss = importing.gameObject().AddComponent<Engine::UI::Button>();
    // The dimmed area itself is the button, so a tap anywhere on the panel reaches the controller,
    // and the list beneath does not get it.
    dismiss.TargetGraphic = &dim;
    dismiss.onClick.AddListener([&controller] { controller.DismissImportError(); });
    auto& box =
        Picture(ctx, "Panel", importing, {0.5f, 0.5f}, {0, 0}, {520, 140}, P::White, art.Sprite("panel"));
    Sliced(box, 0.5f);
    Label(ctx, "Text", box.transform(), {0.5f, 0.5f}, {0, 0}, {480, 80}, MenuController::ImportingText, 34,
          true)
        .color = P::Text;
    // The panel starts hidden, and the controller receives the pointer it needs to show it later.
    importing.gameObject().SetActive(false);
    controller.ImportingPanel = &importing.gameObject();

    // Over everything while the song's audio is fetched.
    auto& loading = Full(ctx, "LoadingScreen", root);
    auto& loadingBack = loading.gameObject().AddComponent<Image>();
    loadingBack.color = P::WithAlpha(P::Background, 0.97f);
    auto& screen = loading.gameObject().AddComponent<UITrackLoadScreen>();
    auto& name = Label(ctx, "TextTrackName", loading, {0.5f, 0.5f}, {0, 70}, {1000, 130}, "", 44, true);
    name.color = P::Text;
    screen.TextTrackName = &name;
    Label(ctx, "Loading", loading, {0.5f, 0.5f}, {0, -20}, {600, 40}, "loading", 24).color = P::TextDim;
    auto& bar = Widget(ctx, "ProgressLoading", loading, {0.5f, 0.5f}, {0, -70}, {1000, 24});
    auto& track = bar.gameObject().AddComponent<Image>();
    track.sprite = art.Sprite("progress_track");
    Sliced(track, 0.8f);
    auto& progress = bar.gameObject().AddComponent<UIProgressBarH>();
    auto& fill = ctx.CreateGameObject("Bar", &bar.transform()).AddComponent<RectTransform>();
    // The fill is pinned to the left edge with zero width and a left pivot, so giving it width
    // makes it grow to the right only.
    fill.SetAnchors({0, 0}, {0, 1});
    fill.Pivot = {0, 0.5f};
    fill.SizeDelta = {0, 0};
    auto& fillImage = fill.gameObject().AddComponent<Image>();
    fillImage.sprite = art.Sprite("progress_fill");
    Sliced(fillImage, 0.8f);
    progress.ProgressBar = &fill.gameObject();
    screen.ProgressLoading = &progress;
    // The scale applies to the track and the fill together: the bar is laid out 1000 wide but
    // drawn 700 wide, with its height unchanged.
    bar.transform().SetLocalScale({0.7f, 1, 1});
    loading.gameObject().SetActive(false);
    controller.ScreenTrackLoading = &screen;

    // The settings panel and its calibration screen, over the list and the browser.
    auto& settingsArea = Full(ctx, "SettingsArea", root);
    // The panel comes first because the calibration's callback refreshes it, which lets the offset
    // row show a newly measured value. The entries are added last, since one of them opens the
    // calibration screen.
    SettingsPanel& settings = SettingsPanel::Build(ctx, settingsArea.transform());
    AudioCalibration& calibration =
        AudioCalibration::Build(ctx, settingsArea.transform(), [&settings] { settings.Refresh(); });
    calibration.OnBegin = [&controller] { controller.StopPreview(); };
    settings.AddSubScreen(&calibration.gameObject());
    AddSettingsEntries(ctx, settings, calibration);
    // Added here and not with the other header buttons because its callback needs the finished
    // settings panel.
    HeaderButton(ctx, art, "ButtonSettings", header.transform(), {1, 0.5f}, {-170, 0}, 64, "settings", "",
                 P::Cyan, [&settings] { settings.Open(); });

    // The game's toast, sliding in over the lower end of the list.
    BuildToast(ctx, root, art.Sprite("button"), false, 60);
    // The reference points to a component on an object of this context, so the caller must not
    // delete it or keep it beyond the scene.
    return controller;
}

}  // namespace Lumenrun
