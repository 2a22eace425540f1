#include "app/ArtSheet.hpp"

#include <memory>
#include <string>
#include <vector>

#include "app/CoverAssets.hpp"
#include "app/Widgets.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "presentation/CoverArt.hpp"

namespace Glowdash::App {

namespace {
using Engine::UI::Image;
using Engine::UI::ImageType;
using Engine::UI::Sprite;

const Engine::Color kDim{0.62f, 0.72f, 0.88f, 1};

// Keeps the cover store (and what it refers to) alive as long as the sheet.
class ArtSheetHolder : public Engine::Component {
public:
    std::shared_ptr<Lumenrun::ContentCavers> covers;
    std::unique_ptr<Lumenrun::CoverArt::CoverStore> store;
    std::unique_ptr<Engine::UI::SpriteLibrary> sprites;
};

// Widgets of the sheet are placed by their top-left corner from the canvas's top-left.
Engine::UI::RectTransform& At(Engine::UI::RectTransform& r) {
    r.Pivot = {0, 1};
    return r;
}

Engine::UI::Text& Caption(Engine::Context& ctx, Engine::Transform& parent, Engine::Vector2 at,
                          Engine::Vector2 size, std::string text, int fontSize, bool bold = false) {
    auto& label = Label(ctx, "Caption", parent, {0, 1}, at, size, std::move(text), fontSize, bold);
    At(*label.GetComponent<Engine::UI::RectTransform>());
    return label;
}

Image& Picture(Engine::Context& ctx, Engine::UI::SpriteLibrary& sprites, Engine::Transform& parent,
               const std::string& path, Engine::Vector2 at, Engine::Vector2 size,
               ImageType type = ImageType::Simple) {
    auto& w = At(Widget(ctx, path.c_str(), parent, {0, 1}, at, size));
    auto& image = w.gameObject().AddComponent<Image>();
    image.sprite = sprites.Get(path);
    image.Type = type;
    return image;
}
}  // namespace

const std::vector<const char*>& ArtIconNames() {
    static const std::vector<const char*> names = {
        "star",         "star_empty", "lock",       "orb",        "video",   "play",
        "pause",        "dish",       "dish_empty", "close",      "back",    "folder",
        "file",         "skins",      "privacy",    "plus",       "restart", "menu",
        "share",        "next",       "settings",   "ring",       "row",     "row_own",
        "lock_card",    "status_bar", "button",     "button_own", "panel",   "progress_track",
        "progress_fill"};
    return names;
}

void BuildArtSheet(Engine::Context& ctx) {
    auto& root = ctx.CreateGameObject("ArtSheet");
    auto& canvas = root.AddComponent<Engine::UI::Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvas.MatchWidthOrHeight = 0;  // the whole sheet's width on any screen
    root.AddComponent<Engine::UI::RectTransform>();
    Engine::Transform& sheet = root.transform();
    auto& background = ctx.CreateGameObject("Background", &sheet);
    background.AddComponent<Engine::UI::RectTransform>().Stretch();
    background.AddComponent<Image>().color = {0.012f, 0.027f, 0.06f, 1};
    auto& holder = root.AddComponent<ArtSheetHolder>();
    holder.sprites = std::make_unique<Engine::UI::SpriteLibrary>(ctx.Assets());
    Engine::UI::SpriteLibrary& sprites = *holder.sprites;

    // Icons: a grid of 64-unit pictures with their names.
    const auto& names = ArtIconNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        float x = 20 + static_cast<float>(i % 16) * 77, y = -16 - static_cast<float>(i / 16) * 100;
        Picture(ctx, sprites, sheet, std::string("art/") + names[i] + ".svg", {x + 9, y}, {64, 64});
        Caption(ctx, sheet, {x - 4, y - 66}, {90, 18}, names[i], 12).color = kDim;
    }

    // Backgrounds, nine-sliced at list and dialog sizes.
    auto& bar = Picture(ctx, sprites, sheet, "art/status_bar.svg", {20, -226}, {600, 70}, ImageType::Sliced);
    (void)bar;
    Caption(ctx, sheet, {76, -240}, {80, 40}, "3/12", 24, true);
    Caption(ctx, sheet, {226, -240}, {70, 40}, "250", 24, true);
    Caption(ctx, sheet, {370, -240}, {70, 40}, "+25", 24, true);
    Picture(ctx, sprites, sheet, "art/video.svg", {330, -240}, {40, 40});
    Picture(ctx, sprites, sheet, "art/orb.svg", {180, -240}, {40, 40});
    Picture(ctx, sprites, sheet, "art/skins.svg", {30, -240}, {40, 40});
    Picture(ctx, sprites, sheet, "art/row.svg", {20, -306}, {600, 96}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/dish.svg", {34, -316}, {76, 76});
    Picture(ctx, sprites, sheet, "art/play.svg", {56, -338}, {32, 32});
    Caption(ctx, sheet, {130, -322}, {300, 32}, "First Light", 26, true);
    Caption(ctx, sheet, {130, -354}, {300, 26}, "Glow Dash   12,480", 18).color = kDim;
    for (int s = 0; s < 3; ++s)
        Picture(ctx, sprites, sheet, s < 2 ? "art/star.svg" : "art/star_empty.svg", {470 + 44.0f * s, -330},
                {44, 44});
    Picture(ctx, sprites, sheet, "art/row_own.svg", {20, -412}, {600, 96}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/lock_card.svg", {420, -424}, {186, 72}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/lock.svg", {436, -436}, {44, 44});
    Picture(ctx, sprites, sheet, "art/orb.svg", {486, -438}, {40, 40});
    Caption(ctx, sheet, {526, -438}, {80, 40}, "300", 24, true);
    Caption(ctx, sheet, {130, -428}, {280, 32}, "My Song", 26, true);
    Picture(ctx, sprites, sheet, "art/panel.svg", {660, -226}, {300, 300}, ImageType::Sliced);
    Caption(ctx, sheet, {660, -250}, {300, 40}, "CONTINUE?", 30, true);
    Picture(ctx, sprites, sheet, "art/ring.svg", {760, -300}, {100, 100});
    auto& button = Picture(ctx, sprites, sheet, "art/button.svg", {700, -430}, {220, 64}, ImageType::Sliced);
    (void)button;
    Picture(ctx, sprites, sheet, "art/video.svg", {712, -440}, {44, 44});
    Caption(ctx, sheet, {750, -442}, {160, 40}, "UNLOCK", 24, true);
    Picture(ctx, sprites, sheet, "art/progress_track.svg", {990, -240}, {270, 24}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/progress_fill.svg", {990, -240}, {170, 24}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/button.svg", {990, -290}, {120, 56}, ImageType::Sliced);
    Picture(ctx, sprites, sheet, "art/panel.svg", {990, -370}, {270, 150}, ImageType::Sliced);
    for (int i = 0; i < 4; ++i)
        Picture(ctx, sprites, sheet,
                std::string("art/") +
                    (i == 0   ? "restart"
                     : i == 1 ? "menu"
                     : i == 2 ? "share"
                              : "next") +
                    ".svg",
                {1010 + 62.0f * i, -420}, {48, 48});

    // Covers of the catalogue through the registered cover store, and the own-track cover.
    EnsureContentCavers(ctx);
    holder.covers = Common::InstanceBox::Get<Lumenrun::ContentCavers>();
    auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    if (holder.covers && settings && settings->Content) {
        Lumenrun::ContentPack content = *settings->Content;
        holder.store = std::make_unique<Lumenrun::CoverArt::CoverStore>(ctx.Assets(), *holder.covers);
        Lumenrun::TrackData own;
        own.SongId = "user_0";
        own.Name = "My Song";
        content.TrackPack.push_back(own);
        for (std::size_t i = 0; i < content.TrackPack.size(); ++i) {
            const Lumenrun::TrackData& track = content.TrackPack[i];
            float x = 20 + static_cast<float>(i) * 155;
            auto& w = At(Widget(ctx, "Cover", sheet, {0, 1}, {x, -540}, {120, 120}));
            w.gameObject().AddComponent<Image>().sprite = holder.store->For(track);
            std::string title =
                track.Name.substr(track.Name.find(';') == std::string::npos ? 0 : track.Name.find(';') + 1);
            Caption(ctx, sheet, {x - 10, -664}, {140, 20}, title, 14).color = kDim;
            Caption(ctx, sheet, {x - 10, -684}, {140, 18},
                    track.SongId.starts_with("user")
                        ? "own track"
                        : std::to_string(track.StartH) + " - " + std::to_string(track.EndH),
                    12)
                .color = kDim;
        }
    }
    Caption(ctx, sheet, {130, -462}, {280, 24}, "own track", 16).color = kDim;
}

}  // namespace Glowdash::App
