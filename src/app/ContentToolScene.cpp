/*
 * Builds the content tool's song list scene and adds the start-up step with its error panel to the
 * start scene. Both builders only create objects and connect them: the list controller receives
 * the adapter and the empty notice, and the start-up component receives the panel it reports to.
 * Work begins later, through the callbacks left with StarterScene, the Retry button and the start
 * scene's controller. These hold references, so the context and the start-up component must
 * outlive them.
 */
#include "app/ContentToolScene.hpp"

#include <functional>
#include <memory>
#include <vector>

#include "app/PlayScene.hpp"
#include "app/Widgets.hpp"
#include "content/ContentToolListAdapter.hpp"
#include "content/ContentToolScreenController.hpp"
#include "content/ContentToolSession.hpp"
#include "content/ContentToolStartUp.hpp"
#include "core/ReceiverComponent.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "services/StartSceneController.hpp"
#include "services/StarterScene.hpp"

namespace Glowdash::App {

namespace {

const Engine::Color kBackground{0.03f, 0.02f, 0.08f, 1.0f};
const Engine::Color kCyan{0.3f, 0.9f, 1.0f, 1.0f};
// Fills the Retry button; the list's rows take their look from the row sprite instead.
const Engine::Color kRow{0.12f, 0.1f, 0.25f, 1.0f};

// Sits on the canvas object, so it lives as long as the scene's canvas. Keys other than Escape are
// ignored.
class QuitOnEscape : public Lumenrun::ReceiverComponentOf<Engine::KeyPressedSignal> {
public:
    void HandleSignal(const Engine::KeyPressedSignal& signal) override {
        if (signal.key != Engine::Key::Escape) return;
        Engine::Log::Info("Quit by the player");
        GetContext().Quit();
    }
};

// The sprite is loaded once and captured by value, so building a row does not load it again. The
// context is captured by reference and must outlive the template.
std::shared_ptr<const Engine::Template> RowTemplate(Engine::Context& ctx) {
    auto sprite = Engine::UI::Sprite::Load(ctx.Assets(), "art/row.svg");
    return std::make_shared<const Engine::Template>("Item", [&ctx, sprite](Engine::GameObject& root) {
        root.AddComponent<Engine::UI::RectTransform>();
        auto& background = ctx.CreateGameObject("BackgroundImage", &root.transform());
        background.AddComponent<Engine::UI::RectTransform>().Stretch();
        auto& image = background.AddComponent<Engine::UI::Image>();
        image.sprite = sprite;
        image.Type = Engine::UI::ImageType::Sliced;
        background.AddComponent<Engine::UI::Button>().TargetGraphic = &image;
        auto& title = ctx.CreateGameObject("TitleText", &root.transform());
        auto& rect = title.AddComponent<Engine::UI::RectTransform>();
        rect.Stretch();
        // On the stretched rectangle a negative size delta shrinks the title: it is 48 units
        // narrower than its row, which keeps long names off the ends of the background.
        rect.SizeDelta = {-48, 0};
        auto& text = title.AddComponent<Engine::UI::Text>("", 28);
        text.Alignment = Engine::UI::TextAnchor::MiddleLeft;
        // The title lies over the background, which carries the button; without this the text
        // could take the tap meant for it.
        text.RaycastTarget = false;
    });
}

}  // namespace

void BuildContentToolScene(Engine::Context& ctx) {
    ctx.CreateGameObject("StarterScene")
        .AddComponent<Lumenrun::StarterScene>(
            ctx, std::vector<std::function<void()>>{[&ctx] { EnsurePlayServices(ctx); }});
    auto& canvasObject = ctx.CreateGameObject("ContentTool");
    // The sizes and offsets below are in units of this 1280 x 720 layout, not in window pixels.
    canvasObject.AddComponent<Engine::UI::Canvas>().ReferenceResolution = {1280, 720};
    canvasObject.AddComponent<Engine::UI::RectTransform>();
    Engine::Transform& canvas = canvasObject.transform();
    auto& background = ctx.CreateGameObject("Background", &canvas);
    background.AddComponent<Engine::UI::RectTransform>().Stretch();
    background.AddComponent<Engine::UI::Image>().color = kBackground;
    canvasObject.AddComponent<QuitOnEscape>();

    Label(ctx, "Title", canvas, {0.5f, 1}, {0, -60}, {1000, 70}, "CONTENT TOOL", 52, true).color = kCyan;
    const auto& list = Lumenrun::ContentToolSession::Instance().ContentList;
    // A missing list counts as empty. The number is read once, while the scene is built, so the
    // note does not follow later changes to the list. It reads "1 song" but "0 songs" and "2
    // songs".
    const std::size_t count = list ? list->size() : 0;
    Label(ctx, "Note", canvas, {0.5f, 1}, {0, -110}, {1000, 30},
          std::to_string(count) + (count == 1 ? " song" : " songs") +
              " on the content server: tap one to play it",
          22)
        .color = {1, 1, 1, 0.55f};

    auto& view = Widget(ctx, "ContentList", canvas, {0.5f, 0.5f}, {0, -50}, {900, 520});
    view.gameObject().AddComponent<Engine::UI::Image>().color = {0, 0, 0, 0.25f};
    // Clips the rows to the view, so those scrolled past its edge do not draw over the title or
    // the note.
    view.gameObject().AddComponent<Engine::UI::RectMask2D>();
    auto& adapter = view.gameObject().AddComponent<Lumenrun::UI::Lists::ContentToolListAdapter>();
    adapter.ItemPrefab = RowTemplate(ctx);
    // With the spacing and padding below, n rows take 72n + 8 units: seven need 512 and fit the
    // view's height of 520, while an eighth needs scrolling.
    adapter.DefaultItemSize = 64;
    adapter.Spacing = 8;
    adapter.PaddingTop = 8;
    adapter.PaddingBottom = 8;

    auto& empty = Label(ctx, "NoContent", canvas, {0.5f, 0.5f}, {0, -50}, {900, 60}, "no content", 34);
    empty.color = {1, 1, 1, 0.6f};
    // Starts hidden; the screen controller gets it as EmptyState below.
    empty.gameObject().SetActive(false);

    auto& controller = canvasObject.AddComponent<Lumenrun::UI::ContentToolScreenController>();
    controller.ContentList = &adapter;
    controller.EmptyState = &empty.gameObject();
}

// Nothing is started here. The controller's ContentToolStart and the Retry button both call the
// same Begin, so a retry takes the same path as the first attempt.
void AddContentToolStartUp(Engine::Context& ctx, Lumenrun::StartSceneController& controller,
                           Engine::Transform& canvas) {
    auto& startUp = controller.gameObject().AddComponent<Lumenrun::ContentToolStartUp>();
    auto& panel = Widget(ctx, "ContentToolError", canvas, {0.5f, 0}, {0, 150}, {1000, 150});
    panel.gameObject().AddComponent<Engine::UI::Image>().color = {0.25f, 0.05f, 0.1f, 0.9f};
    auto& text = Label(ctx, "Error", panel.transform(), {0.5f, 1}, {0, -40}, {960, 60}, "", 24);
    text.color = {1.0f, 0.82f, 0.3f, 1.0f};
    auto& retry = Widget(ctx, "Retry", panel.transform(), {0.5f, 0}, {0, 40}, {240, 56});
    auto& image = retry.gameObject().AddComponent<Engine::UI::Image>();
    image.color = kRow;
    auto& button = retry.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    // The label covers the whole button, so it must not catch raycasts, or the tap would not land
    // on the button's image.
    Label(ctx, "Label", retry.transform(), {0.5f, 0.5f}, {0, 0}, {240, 56}, "Retry", 26).RaycastTarget =
        false;
    // Captures the component by reference: it belongs to the controller's object while the button
    // hangs under the canvas, so that object must not be destroyed while the button can still be
    // pressed.
    button.onClick.AddListener([&startUp] { startUp.Begin(); });
    // Hidden until needed; the start-up component gets the panel and its text through the two
    // fields below.
    panel.gameObject().SetActive(false);
    startUp.ErrorPanel = &panel.gameObject();
    startUp.ErrorText = &text;
    controller.ContentToolStart = [&startUp] { startUp.Begin(); };
}

}  // namespace Glowdash::App
