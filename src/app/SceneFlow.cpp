/*
 * Gives the game's scenes their names and builders, makes the outside services and handles the way
 * back to the menu. RegisterScenes fills the scene manager from the fixed names and the two scene
 * maps of the settings, and leaves the play scene to RegisterPlayScene. CreateLocalSdks makes the
 * SDK objects, which reach the builders through SceneSetup; CreateServices then puts the services
 * on an object kept across scene loads. SceneSetup is copied into the builders, but the pointers
 * in it are shared, so what they point to must outlive the scenes.
 */
#include "app/SceneFlow.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/ArtSheet.hpp"
#include "app/ContentToolScene.hpp"
#include "app/DemoLane.hpp"
#include "app/MenuScenes.hpp"
#include "app/PlayScene.hpp"
#include "app/SkinShopScenes.hpp"
#include "app/Widgets.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Signals.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/net/WebRequest.hpp"
#include "platform/sdk/LocalSdks.hpp"
#include "platform/ui/Button.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/AdHelper.hpp"
#include "services/AnalyticService.hpp"
#include "services/AppsFlyerService.hpp"
#include "services/FirebaseManager.hpp"
#include "services/FirebaseScript.hpp"
#include "services/GameInitialManager.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"
#include "services/NotificationController.hpp"
#include "services/StartSceneController.hpp"
#include "services/StarterScene.hpp"

namespace Glowdash::App {

namespace {

const Engine::Color kBackground{0.03f, 0.02f, 0.08f, 1.0f};
const Engine::Color kCyan{0.3f, 0.9f, 1.0f, 1.0f};
const Engine::Color kPink{1.0f, 0.45f, 0.8f, 1.0f};

// The settings every scene reads, registered by the scene's StarterScene.
std::vector<std::function<void()>> SceneAssets(Engine::Context& ctx) {
    // The step holds the context by reference, so it must not be run after the context is gone.
    return {[&ctx] { EnsurePlayServices(ctx); }};
}

// Esc quits the game, unless it closes the menu's settings panel.
class QuitOnEscape : public Lumenrun::ReceiverComponentOf<Engine::KeyPressedSignal> {
public:
    void HandleSignal(const Engine::KeyPressedSignal& signal) override {
        if (signal.key != Engine::Key::Escape) return;
        // Only a panel that is showing holds the quit back; a hidden or absent one does not.
        // Without this test, the press that closes the panel would also end the game.
        if (const auto* panel = GetContext().Find("SettingsPanel");
            panel != nullptr && panel->ActiveInHierarchy())
            return;
        Engine::Log::Info("Quit by the player");
        GetContext().Quit();
    }
};

Engine::Transform& AddCanvas(Engine::Context& ctx, const char* name) {
    auto& object = ctx.CreateGameObject(name);
    object.AddComponent<Engine::UI::Canvas>().ReferenceResolution = {1280, 720};
    object.AddComponent<Engine::UI::RectTransform>();
    // Added before any other child, so that what the caller puts on the canvas later is drawn over
    // it.
    auto& background = ctx.CreateGameObject("Background", &object.transform());
    background.AddComponent<Engine::UI::RectTransform>().Stretch();
    background.AddComponent<Engine::UI::Image>().color = kBackground;
    return object.transform();
}

Engine::UI::Image& Block(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                         Engine::Vector2 position, Engine::Vector2 size, Engine::Color color) {
    auto& image = Widget(ctx, name, parent, {0.5f, 0.5f}, position, size)
                      .gameObject()
                      .AddComponent<Engine::UI::Image>();
    image.color = color;
    // These shapes are decoration and must not take presses meant for something behind them.
    image.RaycastTarget = false;
    return image;
}

// The game's logo: a glowing ball hopping over three lane tiles, and the title.
void BuildSplash(Engine::Context& ctx, Lumenrun::StartSceneController& controller) {
    Engine::Transform& canvas = AddCanvas(ctx, "SplashScreen");
    // BuildStartScene reads this pointer after the splash is built, to attach the content tool's
    // start-up to the same canvas.
    controller.SplashScreen = &canvas.gameObject();
    auto& logo = Widget(ctx, "Logo", canvas, {0.5f, 0.5f}, {0, 40}, {600, 420});
    Engine::Transform& l = logo.transform();
    // The tiles get smaller from bottom to top (340, 250, 180 wide), which makes the lane seem to
    // run away from the viewer.
    const float tiles[3][3] = {{-150, 340, 36}, {-95, 250, 28}, {-52, 180, 22}};  // y, width, height
    for (const auto& t : tiles) {
        // The glow is 24 wider and 16 higher than its tile and comes first, so the tile covers its
        // middle: the 340 by 36 tile leaves a rim of 12 at the sides and 8 above and below.
        Block(ctx, "TileGlow", l, {0, t[0]}, {t[1] + 24, t[2] + 16}, {kCyan.r, kCyan.g, kCyan.b, 0.18f});
        Block(ctx, "Tile", l, {0, t[0]}, {t[1], t[2]}, kCyan);
    }
    // The largest layer is the faintest, and the layers overlap, so the glow grows stronger
    // towards the ball. The first entry spells out std::pair so that the type of the list can be
    // deduced.
    for (const auto& [size, alpha] : {std::pair{150.0f, 0.08f}, {112.0f, 0.16f}, {84.0f, 0.35f}})
        Block(ctx, "BallGlow", l, {0, 70}, {size, size}, {kPink.r, kPink.g, kPink.b, alpha});
    Block(ctx, "Ball", l, {0, 70}, {60, 60}, kPink);
    // Set 10 to the left of the ball's centre and 12 above it (82 against 70), like light falling
    // from the upper left.
    Block(ctx, "BallShine", l, {-10, 82}, {18, 18}, {1, 1, 1, 0.85f});
    auto& title = Label(ctx, "Title", canvas, {0.5f, 0.5f}, {0, 250}, {900, 120}, "GLOW DASH", 96, true);
    title.color = kCyan;
    auto& status = Label(ctx, "Status", canvas, {0.5f, 0}, {0, 60}, {800, 40}, "starting", 26);
    status.color = {1, 1, 1, 0.5f};
}

void BuildStartScene(Engine::Context& ctx, const SceneSetup& setup) {
    AddStarterScene(ctx);
    // When the start scene is opened again the services already exist, and this call does nothing.
    CreateServices(ctx, setup);
    auto& object = ctx.CreateGameObject("StartScene");
    // The copy step belongs to the start scene only: a song started directly keeps its options.
    object.AddComponent<Lumenrun::FirebaseScript>();
    auto& controller = object.AddComponent<Lumenrun::StartSceneController>();
    // The reminders are replaced every time the start scene starts.
    if (setup.sdks != nullptr)
        object.AddComponent<Lumenrun::NotificationController>(setup.sdks->Notifications());
    BuildSplash(ctx, controller);
    // The menu name and this step both depend on the same IsContentTool flag, so the start scene
    // and the menu agree on the mode.
    const auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    if (settings && settings->IsContentTool && controller.SplashScreen != nullptr)
        AddContentToolStartUp(ctx, controller, controller.SplashScreen->transform());
}

}  // namespace

void AddStarterScene(Engine::Context& ctx) {
    ctx.CreateGameObject("StarterScene").AddComponent<Lumenrun::StarterScene>(ctx, SceneAssets(ctx));
}

void AddQuitOnEscape(Engine::Context& ctx) {
    ctx.CreateGameObject("QuitOnEscape").AddComponent<QuitOnEscape>();
}

std::string RemoteConfigSource(const std::filesystem::path& dataFolder, const std::string& builtIn) {
    if (const char* url = std::getenv("GLOWDASH_REMOTE_CONFIG_URL"); url != nullptr && *url != '\0') {
        const std::string address(url);
        if (address.starts_with("http://") || address.starts_with("https://")) return address;
        Engine::Log::Warning("GLOWDASH_REMOTE_CONFIG_URL is not an http(s) address, ignored: " + address);
    }
    const std::filesystem::path local = dataFolder / "remote_config.json";
    // With an error code the check does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    if (std::filesystem::is_regular_file(local, ec)) return Engine::WebRequest::FileAddress(local);
    return builtIn;
}

std::unique_ptr<Engine::Sdk::LocalSdks> CreateLocalSdks(Engine::Context& context) {
    const std::filesystem::path settings = context.Assets().Root() / "settings";
    auto firebase = Engine::Sdk::LocalFirebaseSettings::Load(settings / "Firebase.json");
    // The source from the settings file goes in as the last fallback and is replaced by whichever
    // source wins.
    firebase.remoteConfigSource = RemoteConfigSource(context.DataFolder(), firebase.remoteConfigSource);
    // Logged before `firebase` is moved into the LocalSdks below; afterwards its string could no
    // longer be relied on.
    Engine::Log::Info("remote configuration from " + firebase.remoteConfigSource);
    auto sdks = std::make_unique<Engine::Sdk::LocalSdks>(
        context, Engine::Sdk::AdNetworkSettings::Load(settings / "AdNetwork.json"), std::move(firebase),
        Engine::Sdk::CreateDesktopNotifier());
    // What came due while the game was not running is shown now, before the start scene replaces
    // the schedule.
    if (const int shown = sdks->Notifications().ShowDue(); shown > 0)
        Engine::Log::Info("notifications: " + std::to_string(shown) +
                          " shown that came due since the last run");
    return sdks;
}

std::string MenuSceneName() {
    auto scenes = Lumenrun::Session::Instance().ScenesMap();
    // A content-tool build's menu is the content tool's list.
    const auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    // The content tool's name needs the flag, a map and a non-empty entry. If one is lacking, the
    // choice falls through to the map's menu and then to "MenuScene".
    if (settings && settings->IsContentTool && scenes && !scenes->ContentToolScene.empty())
        return scenes->ContentToolScene;
    return scenes && !scenes->MenuScene.empty() ? scenes->MenuScene : "MenuScene";
}

namespace {

// Sends the toast once `scene` is the active scene with no load pending (a load asked for while
// a scene is being built waits a frame), trying for a few frames.
void ToastIn(Engine::Context& context, std::string scene, std::string message, int framesLeft) {
    // Each try queues the next with one less in `framesLeft`, down to 0. Starting from 10 that
    // makes at most 11 tries, after which the message is dropped without a log line. The lambda is
    // mutable so that both strings can be moved on to the next try.
    context.MainThread().QueueOnMainThread(
        [&context, scene = std::move(scene), message = std::move(message), framesLeft]() mutable {
            // The name alone is not enough: when the menu is reloaded from the menu, the old scene
            // already carries the right name, and a toast sent then would go to the scene about to
            // be replaced.
            if (context.ActiveSceneName() == scene && !context.Scenes().PendingScene())
                context.Signals().Send(Lumenrun::SignalShowToast(message));
            else if (framesLeft > 0)
                ToastIn(context, std::move(scene), std::move(message), framesLeft - 1);
        });
}

}  // namespace

void BackToMenu(Engine::Context& context, const std::string& message) {
    // Taken once, so the scene that is loaded and the scene the toast waits for are the same.
    const std::string menu = MenuSceneName();
    context.LoadScene(menu);
    if (!message.empty()) ToastIn(context, menu, message, 10);
}

void CreateServices(Engine::Context& context, const SceneSetup& setup) {
    // An existing manager marks the services as made, which lets the start scene and the host both
    // call this without creating a second set.
    if (setup.sdks == nullptr || Lumenrun::GameInitialManager::Current() != nullptr) return;
    Engine::Sdk::LocalSdks& sdks = *setup.sdks;
    auto& object = context.CreateGameObject("GameInitialManager");
    // The object has to survive the change from the start scene to the menu, since later calls see
    // the existing manager and build nothing.
    context.Objects().DontDestroyOnLoad(object);
    object.AddComponent<Kelmora::Utils::FirebaseManager>(sdks.Firebase());
    object.AddComponent<Kelmora::Utils::AnalyticService>(sdks.EngineAnalytics(), sdks.Attribution());
    object.AddComponent<Kelmora::Utils::AdHelper>(sdks.AdNetwork());
    object.AddComponent<Kelmora::Utils::AppsFlyerService>(sdks.Attribution());
    auto& manager = object.AddComponent<Lumenrun::GameInitialManager>();
    manager.SetSettingJson(Lumenrun::GameInitialManager::DeploymentSettingJson(context.Assets()));
    manager.userPropertiesTracker = &sdks.Tracker();
    manager.adsEnabled = setup.adsEnabled;
    manager.gmCommand = setup.gmCommand;

    // The cross promotion waits for the scene set-up (the developer console) to start it.
    auto& promotion = context.CreateGameObject("InHouseCrossPromotionHelper");
    auto& helper = promotion.AddComponent<Kelmora::CrossPromotion::InHouseCrossPromotionHelper>(
        sdks.NativeBridge(), sdks.Device());
    // Read from the same deployment settings the manager was given, so both work from one source.
    const auto keys = Kelmora::CrossPromotion::ReadSecretKeys(
        Lumenrun::GameInitialManager::DeploymentSettingJson(context.Assets()));
    helper.androidSecretKey = keys.android;
    helper.iosSecretKey = keys.ios;
}

void RegisterScenes(Engine::Context& context, const SceneSetup& setup) {
    // The scene maps are read a few lines down, so the settings must be there now and not just
    // when a scene is built.
    EnsurePlayServices(context);
    const auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    std::vector<std::shared_ptr<Lumenrun::ScenesMap>> maps;
    if (settings) maps = {settings->UI1, settings->UI3};
    Engine::SceneManager& scenes = context.Scenes();
    // The first registration of a name wins and empty names are skipped. Both maps can therefore
    // share a name: if each calls its menu "MenuScene", the fixed registration below has already
    // taken it and the later ones change nothing.
    auto registerOnce = [&scenes](const std::string& name, std::function<void(Engine::Context&)> build) {
        if (!name.empty() && !scenes.IsRegistered(name)) scenes.Register(name, std::move(build));
    };
    registerOnce(StartSceneName, [setup](Engine::Context& ctx) { BuildStartScene(ctx, setup); });
    // The builder is chosen by name alone: just "MenuSceneUI3" gets the version 3 menu, and any
    // other name a map gives gets the common one. A renamed version 3 scene would need a change
    // here too.
    auto menuFor = [setup](const std::string& name) -> std::function<void(Engine::Context&)> {
        if (name == "MenuSceneUI3") return [setup](Engine::Context& ctx) { BuildMenuSceneUI3(ctx, setup); };
        return [setup](Engine::Context& ctx) { BuildMenuScene(ctx, setup); };
    };
    registerOnce("MenuScene", menuFor("MenuScene"));
    auto shopFor = [setup](const std::string& name) -> std::function<void(Engine::Context&)> {
        if (name == "SkinShopSceneUI3")
            return [setup](Engine::Context& ctx) { BuildSkinShopSceneUI3(ctx, setup); };
        return [setup](Engine::Context& ctx) { BuildSkinShopScene(ctx, setup); };
    };
    registerOnce("SkinShopScene", shopFor("SkinShopScene"));
    for (const auto& map : maps) {
        // Either map may be null in the settings; its scenes are then left out.
        if (!map) continue;
        registerOnce(map->StartScene, [setup](Engine::Context& ctx) { BuildStartScene(ctx, setup); });
        registerOnce(map->MenuScene, menuFor(map->MenuScene));
        const std::string& shop = map->SkinSkopScene;
        const std::string tool = map->ContentToolScene;
        registerOnce(shop, shopFor(shop));
        registerOnce(tool, BuildContentToolScene);
    }
    // Takes its one name from the session's current map through PlaySceneName, not one name for
    // each map as in the loop above.
    RegisterPlayScene(context, setup.autoplay, setup.outcome);
    registerOnce(DemoLaneSceneName, [](Engine::Context& ctx) {
        ctx.CreateGameObject("DemoLaneScene");
        Lumenrun::BuildDemoLane(ctx);
    });
    registerOnce(ArtSheetSceneName, BuildArtSheet);
}

}  // namespace Glowdash::App
