/*
 * Builds the settings box and its rows in code and ties the value rows to the preferences. Build
 * makes the backdrop, the box and the close button and must come first, since the Add methods use
 * the context and box it stores. Steps, toggle and choice rows are made of small closures that
 * read the preference, show it and change it. The rows hold no value of their own: a tap reads the
 * preference again, writes the new text, updates the label and then calls onChange. The panel
 * keeps the read-and-show closures so that Refresh can run them later.
 */
#include "menus/SettingsPanel.hpp"

#include <algorithm>
#include <utility>

#include "core/PlayerPreferences.hpp"
#include "menus/MenuArt.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Widgets.hpp"

namespace Lumenrun {

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::UI::Image;
using Engine::UI::Label;
using Engine::UI::Picture;
using Engine::UI::RectTransform;
using Engine::UI::Text;
using Engine::UI::Widget;
using P = MenuPalette;

constexpr float kBoxWidth = 760;
constexpr float kRowHeight = 60;
constexpr float kHeaderHeight = 92;
constexpr float kFooterHeight = 34;
constexpr float kValueX = 560;  // centre of the value column, from the box's left edge

// Takes the taps on the box, so they do not reach the backdrop (which closes the panel).
class ClickSink : public Engine::Component, public Engine::IPointerClickHandler {
public:
    void OnPointerClick(Engine::PointerEventData& /*eventData*/) override {}
};

RectTransform& BoxRect(Image& image) {
    return *image.gameObject().GetComponent<RectTransform>();
}

// Leaves an image without a sprite as it is, because there is no border to slice.
void Sliced(Image& image, float scale) {
    if (image.sprite == nullptr) return;
    image.Type = Engine::UI::ImageType::Sliced;
    image.SliceScale = scale;
}

// A framed button with a text (or an icon when `icon` is set).
Engine::UI::Button& SmallButton(Engine::Context& ctx, const char* name, RectTransform& parent, Vector2 anchor,
                                Vector2 position, Vector2 size, const std::string& text, Color color,
                                std::function<void()> onClick, const char* icon = nullptr) {
    MenuArt& art = MenuArt::Of(ctx);
    auto& rect = Widget(ctx, name, parent, anchor, position, size);
    auto& image = rect.gameObject().AddComponent<Image>();
    image.color = P::White;
    image.sprite = art.Sprite("button");
    Sliced(image, 0.45f);
    auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    button.onClick.AddListener(std::move(onClick));
    // An icon takes the place of the text, which is then ignored. Both are sized from the button's
    // height: 56 gives an icon of about 31, and 46 gives a font size of 23.
    if (icon != nullptr) {
        Picture(ctx, "Icon", rect, {0.5f, 0.5f}, {0, 0}, {size.y * 0.55f, size.y * 0.55f}, color,
                art.Sprite(icon));
    } else {
        auto& label = Label(ctx, "Text", rect, {0.5f, 0.5f}, {0, 0}, {size.x - 8, size.y - 6}, text,
                            static_cast<int>(size.y * 0.5f), true);
        label.color = color;
    }
    return button;
}

// Starts empty; the row's first refresh fills it. The position counts from the left edge of the
// row, which is 60 narrower than the box.
Text& ValueText(Engine::Context& ctx, RectTransform& row, float width) {
    auto& value = Label(ctx, "Value", row, {0, 0.5f}, {kValueX, 0}, {width, 48}, "", 26, true);
    value.color = P::Text;
    return value;
}

// Puts a plus before positive values only and a space before a unit: 15 with "ms" gives "+15 ms",
// 0 gives "0 ms" and -5 gives "-5 ms".
std::string WithSign(int value, const std::string& unit) {
    std::string text = value > 0 ? "+" + std::to_string(value) : std::to_string(value);
    if (!unit.empty()) text += " " + unit;
    return text;
}

}  // namespace

SettingsPanel& SettingsPanel::Build(Engine::Context& ctx, Engine::Transform& parent) {
    MenuArt& art = MenuArt::Of(ctx);
    auto& backdrop = ctx.CreateGameObject("SettingsPanel", &parent).AddComponent<RectTransform>();
    backdrop.Stretch();
    auto& dim = backdrop.gameObject().AddComponent<Image>();
    dim.color = Color{0.01f, 0.0f, 0.04f, 0.82f};
    auto& panel = backdrop.gameObject().AddComponent<SettingsPanel>();
    panel.ctx_ = &ctx;
    // A tap beside the box closes the panel; the box itself takes taps so they do not.
    auto& outside = backdrop.gameObject().AddComponent<Engine::UI::Button>();
    outside.TargetGraphic = &dim;
    // The listener holds the panel by reference, which works because the button sits on the same
    // object as the panel.
    outside.onClick.AddListener([&panel] { panel.Close(); });

    auto& box = Picture(ctx, "Box", backdrop, {0.5f, 0.5f}, {0, 0},
                        {kBoxWidth, kHeaderHeight + kFooterHeight}, P::White, art.Sprite("panel"));
    Sliced(box, 0.5f);
    // The box has to be hit by the tap before its ClickSink can take it; otherwise the tap would
    // land on the backdrop's button behind it.
    box.RaycastTarget = true;
    box.gameObject().AddComponent<ClickSink>();
    panel.box_ = &BoxRect(box);
    auto& title = Label(ctx, "Title", BoxRect(box), {0.5f, 1}, {0, -48}, {500, 60}, "SETTINGS", 40, true);
    title.color = P::Cyan;
    Picture(ctx, "Icon", BoxRect(box), {0, 1}, {56, -48}, {40, 40}, P::Cyan, art.Sprite("settings"));
    Picture(ctx, "Line", BoxRect(box), {0.5f, 1}, {0, -kHeaderHeight + 6}, {kBoxWidth - 80, 2},
            P::WithAlpha(P::Cyan, 0.4f));
    SmallButton(
        ctx, "ButtonClose", BoxRect(box), {1, 1}, {-52, -48}, {56, 56}, "", P::TextDim,
        [&panel] { panel.Close(); }, "close");
    // Hidden only after everything is in place; rows are added later, while the panel is still
    // inactive.
    backdrop.gameObject().SetActive(false);
    return panel;
}

// Makes the shared part of a row: the object, its striped background and its label. The callers
// add the value and the buttons. It reads rowCount_ as the index of the new row, so the count goes
// up only after the position and the stripe are set, and before Relayout uses it as the number of
// rows.
RectTransform& SettingsPanel::NewRow(const std::string& name, const std::string& label) {
    Engine::Context& ctx = *ctx_;
    const std::string objectName = "Row_" + name;
    auto& row = ctx.CreateGameObject(objectName, &box_->transform()).AddComponent<RectTransform>();
    row.SetAnchors({0.5f, 1}, {0.5f, 1});
    row.SizeDelta = {kBoxWidth - 60, kRowHeight - 6};
    // The added half puts the position in the middle of the row's slot: the first row lies at -92
    // - 30 = -122 and the second at -182. Rows are 6 lower than their slot, which leaves a gap
    // between them.
    row.AnchoredPosition = {0, -kHeaderHeight - kRowHeight * (static_cast<float>(rowCount_) + 0.5f)};
    row.gameObject().AddComponent<Image>().color = P::WithAlpha(P::Panel, rowCount_ % 2 == 0 ? 0.55f : 0.25f);
    // The position is the label's centre: a margin of 24 plus half of the width of 380.
    auto& text = Label(ctx, "Label", row, {0, 0.5f}, {24 + 190, 0}, {380, 48}, label, 26);
    text.color = P::Text;
    text.Alignment = Engine::UI::TextAnchor::MiddleLeft;
    ++rowCount_;
    Relayout();
    return row;
}

// Sizes the box for the rows so far: three rows give 92 + 180 + 34 = 306.
void SettingsPanel::Relayout() {
    box_->SizeDelta = {kBoxWidth, kHeaderHeight + kRowHeight * static_cast<float>(rowCount_) + kFooterHeight};
}

// Adds a row for a whole number kept between min and max; min must not be above max, as std::clamp
// requires. The closures outlive this call, so they copy the key, the limits and the callback, and
// hold the value's text by reference.
SettingsPanel& SettingsPanel::AddSteps(const std::string& key, const std::string& label, int min, int max,
                                       int step, int defaultValue, const std::string& unit,
                                       const std::function<void(int)>& onChange) {
    RectTransform& row = NewRow(key, label);
    Text& value = ValueText(*ctx_, row, 150);
    Engine::Context* ctx = ctx_;
    auto read = [ctx, key, min, max, defaultValue] {
        return PlayerPreferences::ReadInt(ctx->Prefs(), key, min, max, defaultValue);
    };
    // The range picks the format: with a negative min, 5 and "ms" show as "+5 ms"; otherwise the
    // unit follows directly, so 5 and "%" show as "5%".
    auto show = [&value, unit, min](int v) {
        value.SetText(min < 0 ? WithSign(v, unit) : std::to_string(v) + unit);
    };
    auto change = [ctx, key, min, max, read, show, onChange](int delta) {
        // Clamping can leave the grid of steps: with a range of 0 to 100 and a step of 30, plus at
        // 90 stores 100, and minus then stores 70. At a limit the same value is written again and
        // onChange still runs.
        const int next = std::clamp(read() + delta, min, max);
        ctx->Prefs().SetString(key, std::to_string(next));
        show(next);
        if (onChange) onChange(next);
    };
    SmallButton(*ctx_, "ButtonMinus", row, {0, 0.5f}, {kValueX - 115, 0}, {56, 46}, "-", P::Cyan,
                [change, step] { change(-step); });
    SmallButton(*ctx_, "ButtonPlus", row, {0, 0.5f}, {kValueX + 115, 0}, {56, 46}, "+", P::Cyan,
                [change, step] { change(step); });
    rows_.push_back({[read, show] { show(read()); }});
    // Fills the row at once, so it is right even before the first Open. A refresh only reads and
    // shows; it does not call onChange.
    rows_.back().refresh();
    return *this;
}

SettingsPanel& SettingsPanel::AddToggle(const std::string& key, const std::string& label, bool defaultValue,
                                        const std::function<void(bool)>& onChange) {
    RectTransform& row = NewRow(key, label);
    Engine::Context* ctx = ctx_;
    auto read = [ctx, key, defaultValue] {
        return PlayerPreferences::ReadBool(ctx->Prefs(), key, defaultValue);
    };
    // The button comes first with an empty action, because the real one needs show, and show needs
    // the text inside this button.
    auto& button =
        SmallButton(*ctx_, "ButtonToggle", row, {0, 0.5f}, {kValueX, 0}, {170, 46}, "", P::Cyan, [] {});
    // The argument includes inactive objects in the search, as the panel is hidden while its rows
    // are built.
    Text* text = button.gameObject().GetComponentInChildren<Text>(true);
    auto show = [text](bool on) {
        if (text == nullptr) return;
        text->SetText(on ? "ON" : "OFF");
        text->color = on ? P::Cyan : P::TextDim;
    };
    button.onClick.AddListener([ctx, key, read, show, onChange] {
        // Flips the stored value rather than the shown text, so a preference changed elsewhere
        // since the last refresh is still flipped correctly.
        const bool next = !read();
        ctx->Prefs().SetString(key, next ? "1" : "0");
        show(next);
        if (onChange) onChange(next);
    });
    rows_.push_back({[read, show] { show(read()); }});
    rows_.back().refresh();
    return *this;
}

// Adds a row that steps through choices in their given order and stores the chosen value, not its
// shown text. An empty list gives a row that shows nothing and whose buttons do nothing.
SettingsPanel& SettingsPanel::AddChoice(const std::string& key, const std::string& label,
                                        const std::vector<Choice>& choices, const std::string& defaultValue,
                                        const std::function<void(const std::string&)>& onChange) {
    RectTransform& row = NewRow(key, label);
    Text& value = ValueText(*ctx_, row, 170);
    Engine::Context* ctx = ctx_;
    // Finds the position of the stored value. An unknown one gives the position of the default, or
    // 0 when the default is not in the list either. The stored text stays as it is until the
    // player taps, and that tap moves on from the position found here.
    auto index = [ctx, key, choices, defaultValue]() -> size_t {
        const std::string stored = ctx->Prefs().GetString(key, defaultValue);
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].value == stored) return i;
        Engine::Log::Warning("Preference " + key + " has the bad value \"" + stored + "\"; " + defaultValue +
                             " is used");
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].value == defaultValue) return i;
        return 0;
    };
    auto show = [&value, choices](size_t i) {
        if (i < choices.size()) value.SetText(choices[i].text);
    };
    auto change = [ctx, key, choices, index, show, onChange](int delta) {
        if (choices.empty()) return;
        const auto n = static_cast<int>(choices.size());
        // Wraps at both ends. In C++ the remainder of a negative number is negative, so n is added
        // before the second remainder: with three choices, going back from 0 gives -1, then 2, and
        // going on from 2 gives 3, then 0.
        const auto next = static_cast<size_t>(((static_cast<int>(index()) + delta) % n + n) % n);
        ctx->Prefs().SetString(key, choices[next].value);
        show(next);
        if (onChange) onChange(choices[next].value);
    };
    SmallButton(*ctx_, "ButtonPrev", row, {0, 0.5f}, {kValueX - 125, 0}, {56, 46}, "<", P::Cyan,
                [change] { change(-1); });
    SmallButton(*ctx_, "ButtonNext", row, {0, 0.5f}, {kValueX + 125, 0}, {56, 46}, ">", P::Cyan,
                [change] { change(1); });
    rows_.push_back({[index, show] { show(index()); }});
    rows_.back().refresh();
    return *this;
}

// Adds no entry to rows_, because there is no stored value to show again; the row still counts for
// the layout.
SettingsPanel& SettingsPanel::AddAction(const std::string& name, const std::string& label,
                                        const std::string& buttonText, std::function<void()> onClick) {
    RectTransform& row = NewRow(name, label);
    SmallButton(*ctx_, "Button", row, {0, 0.5f}, {kValueX, 0}, {290, 46}, buttonText, P::Pink,
                std::move(onClick));
    return *this;
}

void SettingsPanel::Refresh() {
    for (const Row& row : rows_) row.refresh();
}

void SettingsPanel::Open() {
    // Refreshed before it is shown, so the player does not see old values first.
    Refresh();
    gameObject().SetActive(true);
}

void SettingsPanel::Close() {
    // A sub-screen left active would take the next Esc in HandleSignal, ahead of the panel.
    for (Engine::GameObject* screen : subScreens_)
        if (screen != nullptr) screen->SetActive(false);
    gameObject().SetActive(false);
}

// Also false when the panel itself is active but an object above it is hidden.
bool SettingsPanel::IsOpen() const {
    return gameObject().ActiveInHierarchy();
}

// One press closes one layer: the first active sub-screen in the order they were added, or else
// the panel. The rows are refreshed after a sub-screen closes, since it may have changed a
// preference they show.
void SettingsPanel::HandleSignal(const Engine::KeyPressedSignal& signal) {
    if (signal.key != Engine::Key::Escape) return;
    for (Engine::GameObject* screen : subScreens_) {
        if (screen != nullptr && screen->ActiveSelf()) {
            screen->SetActive(false);
            Refresh();
            return;
        }
    }
    Close();
}

}  // namespace Lumenrun
