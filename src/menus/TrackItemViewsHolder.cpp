/*
 * Builds and refills the rows of the menu's song list. A row is made once with five alternative
 * layouts stacked under one root, every one hidden; binding an item then shows the layout for its
 * type and writes the item's data into it, so one row can serve different items in turn. Listeners
 * are attached while the row is built and call either the supplied actions or the row's own track
 * component, which is why binding never touches them. Sprites, covers and the pulse animation come
 * from art shared between rows.
 */
#include "menus/TrackItemViewsHolder.hpp"

#include <charconv>

#include "core/Session.hpp"
#include "menus/MenuArt.hpp"
#include "menus/MenuItem2Script.hpp"
#include "menus/MenuItemUniversal.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Animator.hpp"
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
using Engine::UI::TextAnchor;
using Engine::UI::Widget;
using P = MenuPalette;

// Anchors as fractions of the parent. Offsets count from them, so a negative x under `kRight`
// points into the row.
constexpr Vector2 kLeft{0, 0.5f}, kRight{1, 0.5f}, kCentre{0.5f, 0.5f};

// Fills the parent less `inset` on each side. With stretched anchors `SizeDelta` is added to the
// parent's size, hence the doubled negative value: an inset of 10 gives -20, so a panel in a
// 110-unit row is 90 high.
RectTransform& Stretched(Engine::Context& ctx, const char* name, Engine::Transform& parent, float inset = 0) {
    auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<RectTransform>();
    rect.Stretch();
    rect.SizeDelta = {-2 * inset, -2 * inset};
    return rect;
}

// Nine-sliced when the art has a sprite (the art's backgrounds are nine-slice pictures).
void Slice(Image& image, float scale) {
    if (image.sprite == nullptr) return;
    image.Type = Engine::UI::ImageType::Sliced;
    image.SliceScale = scale;
}

Image& StretchedImage(Engine::Context& ctx, const char* name, Engine::Transform& parent, Color color,
                      std::shared_ptr<Engine::UI::Sprite> sprite, float inset = 0) {
    auto& image = Stretched(ctx, name, parent, inset).gameObject().AddComponent<Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    // These backgrounds cover the whole row, so they must let presses through to the controls.
    image.RaycastTarget = false;
    Slice(image, 0.6f);
    return image;
}

// An empty `onClick` is allowed and gives a button without a listener. The function is taken by
// value, so the row keeps its own copy and the `MenuRowActions` passed in need not outlive the
// building of the row.
Engine::UI::Button& MakeButton(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                               Vector2 anchor, Vector2 position, Vector2 size, Color color,
                               std::shared_ptr<Engine::UI::Sprite> sprite, std::function<void()> onClick) {
    auto& rect = Widget(ctx, name, parent, anchor, position, size);
    auto& image = rect.gameObject().AddComponent<Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    Slice(image, 0.5f);
    auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    if (onClick) button.onClick.AddListener(std::move(onClick));
    return button;
}

Text& RowText(Engine::Context& ctx, const char* name, Engine::Transform& parent, Vector2 anchor,
              Vector2 position, Vector2 size, int fontSize, Color color, TextAnchor alignment,
              bool bold = false) {
    auto& text = Label(ctx, name, parent, anchor, position, size, "", fontSize, bold);
    text.color = color;
    text.Alignment = alignment;
    // Later text of up to 48 characters then fits in the storage already there, so refilling a row
    // while scrolling need not allocate.
    text.text.reserve(48);
    return text;
}

// Made on the first call and kept in `art.Disco`, so the rows share one controller. A change to
// its clips therefore affects all of them.
std::shared_ptr<Engine::UI::AnimatorController> DiscoController(MenuArt& art) {
    if (art.Disco) return art.Disco;
    using Engine::Keyframe;
    using Engine::UI::AnimatedProperty;
    auto controller = std::make_shared<Engine::UI::AnimatorController>();
    Engine::UI::AnimationClip idle{"idle", 0.1f, true, {}};
    // Idle writes both properties that the pulse moves. Whatever point the beat had reached, the
    // ring returns to invisible and to scale 1.
    idle.tracks.push_back({AnimatedProperty::Alpha, Engine::AnimationCurve({{0, 0}, {0.1f, 0}})});
    idle.tracks.push_back({AnimatedProperty::ScaleAll, Engine::AnimationCurve({{0, 1}, {0.1f, 1}})});
    Engine::UI::AnimationClip disco{"disco", 0.6f, true, {}};
    // One beat lasts 0.6 s: the ring swells to 1.16 in the first 0.15 s while fading from 0.9 to
    // 0.55, then settles back. The 116-unit ring peaks at about 135 units. First and last keys are
    // equal, so a repeated beat does not jump; keep them so when changing the values.
    disco.tracks.push_back(
        {AnimatedProperty::ScaleAll, Engine::AnimationCurve({{0, 1.0f}, {0.15f, 1.16f}, {0.6f, 1.0f}})});
    disco.tracks.push_back(
        {AnimatedProperty::Alpha, Engine::AnimationCurve({{0, 0.9f}, {0.15f, 0.55f}, {0.6f, 0.9f}})});
    controller->AddState("idle", idle);
    controller->AddState("disco", disco);
    // Leaving from any state lets either trigger work whichever clip is running.
    controller->AddTransition(Engine::UI::AnimatorController::AnyState, "disco", "disco");
    controller->AddTransition(Engine::UI::AnimatorController::AnyState, "stopDisco", "idle");
    art.Disco = controller;
    return controller;
}

// The layout with the skin count, the orbs balance and the button for more orbs. The texts start
// empty; their pointers go into `bar`, through which `Bind` writes the counts.
void BuildStatusBar(Engine::Context& ctx, MenuArt& art, MenuItemUniversal& row,
                    const MenuRowActions& actions) {
    auto& object = Stretched(ctx, "StatusBar", row.transform()).gameObject();
    auto& bar = object.AddComponent<MenuItemStatusBar>();
    row.ItemStatusBarAndroid = &bar;
    Engine::Transform& t = object.transform();
    StretchedImage(ctx, "Panel", t, P::White, art.Sprite("status_bar"), 10);

    auto& skins = MakeButton(ctx, "ButtonSkins", t, kLeft, {150, 0}, {240, 70}, P::White,
                             art.Sprite("button"), actions.SkinShop);
    Picture(ctx, "Icon", skins.transform(), kLeft, {38, 0}, {46, 46}, P::White, art.Sprite("skins"));
    bar.TextSkins = &RowText(ctx, "TextSkins", skins.transform(), kLeft, {135, 0}, {150, 60}, 32, P::Text,
                             TextAnchor::MiddleLeft, true);

    auto& orbs = Widget(ctx, "Orbs", t, kCentre, {0, 0}, {220, 70});
    Picture(ctx, "Icon", orbs, kLeft, {30, 0}, {46, 46}, P::White, art.Sprite("orb"));
    bar.TextOrbs = &RowText(ctx, "TextOrbs", orbs.transform(), kLeft, {130, 0}, {160, 60}, 34, P::Gold,
                            TextAnchor::MiddleLeft, true);

    auto& add = MakeButton(ctx, "ButtonAddOrbs", t, kRight, {-150, 0}, {240, 70}, P::White,
                           art.Sprite("button"), actions.AddOrbs);
    Picture(ctx, "Icon", add.transform(), kLeft, {38, 0}, {46, 46}, P::White, art.Sprite("video"));
    bar.TextAddOrbsCount = &RowText(ctx, "TextAddOrbsCount", add.transform(), kLeft, {125, 0}, {130, 60}, 32,
                                    P::Cyan, TextAnchor::MiddleLeft, true);
    Picture(ctx, "Orb", add.transform(), kRight, {-34, 0}, {34, 34}, P::White, art.Sprite("orb"));
    auto& ready = Picture(ctx, "VideoReady", add.transform(), {1, 1}, {-10, -10}, {14, 14}, P::Cyan,
                          Engine::UI::Sprite::Circle(14));
    // The dot starts hidden and `Bind` does not change it, so rebinding a row keeps whatever state
    // it was given.
    ready.gameObject().SetActive(false);
    bar.VideoReady = &ready.gameObject();
}

// Three simple layouts. The orbs button has a component because its text changes; the other two
// have fixed text, so the row keeps just their objects to switch on and off. Both of those start
// the same `LoadUserTrack` action.
void BuildSmallLayouts(Engine::Context& ctx, MenuArt& art, MenuItemUniversal& row,
                       const MenuRowActions& actions) {
    auto& addObject = Stretched(ctx, "AddOrbsAndSkins", row.transform()).gameObject();
    auto& add = addObject.AddComponent<MenuItemAddOrbsAndSkins>();
    row.ItemAddOrbsAndSkins = &add;
    auto& addButton = MakeButton(ctx, "ButtonAddOrbs", addObject.transform(), kCentre, {0, 0}, {300, 80},
                                 P::WithAlpha(P::Cyan, 0.25f), art.Sprite("button"), actions.AddOrbs);
    add.TextAddOrbsValue = &RowText(ctx, "TextAddOrbsValue", addButton.transform(), kCentre, {0, 0},
                                    {280, 70}, 32, P::Cyan, TextAnchor::MiddleCenter, true);

    auto& upload = Stretched(ctx, "UploadUserTrack", row.transform()).gameObject();
    row.ItemUploadUserTrack = &upload;
    auto& uploadButton =
        MakeButton(ctx, "ButtonLoadUserTrack", upload.transform(), kCentre, {0, 0}, {420, 80},
                   P::WithAlpha(P::Pink, 0.25f), art.Sprite("button"), actions.LoadUserTrack);
    Label(ctx, "Text", uploadButton.transform(), kCentre, {0, 0}, {400, 70}, "Play your own music", 30, true)
        .color = P::Text;

    auto& last = Stretched(ctx, "LastItem", row.transform()).gameObject();
    row.LastItem = &last;
    // Anchored to the top edge and matched to the 200-unit height of a `LAST` row: the button
    // covers 25 to 115 units below the top and the hint 120 to 160. A lower row height would cut
    // into them.
    auto& lastButton =
        MakeButton(ctx, "ButtonLoadUserTrack", last.transform(), {0.5f, 1}, {0, -70}, {520, 90},
                   P::WithAlpha(P::Pink, 0.22f), art.Sprite("button"), actions.LoadUserTrack);
    Picture(ctx, "Icon", lastButton.transform(), kLeft, {50, 0}, {48, 48}, P::Pink, art.Sprite("folder"));
    Label(ctx, "Text", lastButton.transform(), kCentre, {30, 0}, {420, 70}, "Play your own music", 30, true)
        .color = P::Text;
    Label(ctx, "Hint", last.transform(), {0.5f, 1}, {0, -140}, {800, 40},
          "mp3, ogg, flac or wav: drop a file on the window", 22)
        .color = P::TextDim;
}

// The layout for a song. Its listeners capture `item` by reference and call its methods without
// naming a track, so the same buttons work for whichever song was bound last. The dish calls
// `OnClickPlayMusic` and the button on the right `OnClickPlay`, two separate paths. Creation order
// matters, since later siblings are drawn over earlier ones: backgrounds, ring, cover, dish, texts
// and cards.
void BuildTrackRow(Engine::Context& ctx, MenuArt& art, MenuItemUniversal& row) {
    auto& object = Stretched(ctx, "TrackItem", row.transform()).gameObject();
    auto& item = object.AddComponent<MenuItem2Script>();
    row.TrackItem = &item;
    Engine::Transform& t = object.transform();
    // Holds a reference to `art`, which therefore has to outlive the row.
    item.CoverFor = [&art](const TrackData& track) { return art.Cover(track); };

    StretchedImage(ctx, "Panel", t, P::White, art.Sprite("row"), 8);
    // Makes one of four alternative backgrounds in the same place over the plain panel. They start
    // hidden, so the panel is what shows until one is switched on.
    auto back = [&](const char* name, Color color, const char* sprite) {
        auto& image = StretchedImage(ctx, name, t, color, art.Sprite(sprite), 8);
        image.gameObject().SetActive(false);
        return &image.gameObject();
    };
    item.BackStandart = back("BackStandart", P::White, "row");
    item.BackMostPlayed = back("BackMostPlayed", Color{1.0f, 0.55f, 0.85f, 1}, "row");
    item.BackAds = back("BackAds", Color{0.55f, 1.0f, 0.9f, 1}, "row");
    item.BackUserTrack = back("BackUserTrack", P::White, "row_own");

    // The preview: a pulsing ring behind the dish while the song plays.
    auto& disco =
        Picture(ctx, "Disco", t, kLeft, {82, 0}, {116, 116}, P::WithAlpha(P::Pink, 0), art.Sprite("ring"));
    // Without the ring picture a drawn circle keeps the pulse visible.
    if (disco.sprite == nullptr) disco.sprite = Engine::UI::Sprite::Circle(132);
    item.PlaybackAnimation = &disco.gameObject().AddComponent<Engine::UI::Animator>();
    item.PlaybackAnimation->controller = DiscoController(art);

    // A thin bar under the dish, hidden until playback is shown.
    auto& eq = Widget(ctx, "PlayMusicAnimation", t, kLeft, {82, -50}, {80, 6});
    eq.gameObject().AddComponent<Image>().color = P::WithAlpha(P::Pink, 0.8f);
    eq.gameObject().SetActive(false);
    item.PlayMusicAnimation = &eq.gameObject();

    auto& cover = Picture(ctx, "CoverImage", t, kLeft, {82, 0}, {94, 94}, Color{1, 1, 1, 1});
    item.CoverImage = &cover;
    // The cover belongs to UI 2. The overlay below is its child, so it cannot appear while the
    // cover is off.
    cover.gameObject().SetActive(Session::Instance().IsUI2());
    auto& overlay = Picture(ctx, "CoverOverlay", cover.transform(), kCentre, {0, 0}, {94, 94}, P::Dim);
    overlay.gameObject().SetActive(false);
    item.CoverOverlay = &overlay.gameObject();

    // Under UI 2 the ring starts fully transparent, so the cover beneath shows through while the
    // dish, created after it, still takes the presses.
    const bool ui2 = Session::Instance().IsUI2();
    // The dish: a ring (cyan, violet for own tracks) around the record; under UI 2 the cover.
    auto& dish = MakeButton(ctx, "buttonPlayTrack", t, kLeft, {82, 0}, {100, 100},
                            ui2 ? Color{1, 1, 1, 0} : P::WithAlpha(P::Cyan, 0.55f), art.Sprite("ring"),
                            [&item] { item.OnClickPlayMusic(); });
    item.ButtonBackPlay = dish.gameObject().GetComponent<Image>();
    // `MakeButton` has set nine-slicing when there is a sprite. A round ring must scale as a
    // whole, so the type is put back.
    item.ButtonBackPlay->Type = Engine::UI::ImageType::Simple;
    item.SpriteButtonStandart = art.Sprite("ring");
    item.SpriteButtonUserTrack = art.Sprite("ring");
    auto dishSprite = art.Sprite("dish");
    // Used for the record under UI 1 and for the empty dish, so it must not be null; a plain
    // circle stands in for the picture.
    if (dishSprite == nullptr) dishSprite = Engine::UI::Sprite::Circle(100);
    item.SpriteDishPlay = art.Sprite("play");
    item.SpriteDishEmpty = dishSprite;
    // Three looks for the record: UI 1 shows the dish picture in its own colours; otherwise there
    // is no sprite but a dark fill, at 0.9 opacity normally and at 0 under UI 2, where it would
    // cover the song's picture.
    const bool ui1 = Session::Instance().IsUI1();
    auto& record =
        Picture(ctx, "imageRecord", dish.transform(), kCentre, {0, 0}, {86, 86},
                ui1 ? P::White : Color{0.08f, 0.06f, 0.18f, ui2 ? 0.0f : 0.9f}, ui1 ? dishSprite : nullptr);
    auto& play = Picture(ctx, "Image play", record.transform(), kCentre, {2, 0}, {34, 34}, P::White,
                         art.Sprite("play"));
    auto& pause = Picture(ctx, "Image pause", record.transform(), kCentre, {0, 0}, {34, 34}, P::Pink,
                          art.Sprite("pause"));
    (void)play;
    // Both marks sit at the centre of the record, so one of them has to be off; a new row starts
    // with play.
    pause.gameObject().SetActive(false);

    item.TextTitle =
        &RowText(ctx, "TextTitle", t, kLeft, {370, 18}, {400, 46}, 32, P::Text, TextAnchor::MiddleLeft, true);
    // The title and the artist are 400 wide around x = 370, so they run from 170 to 570. The dish
    // ends at 132, and longer text has to fit before the cards at the right end.
    item.TextArtist =
        &RowText(ctx, "TextArtist", t, kLeft, {370, -22}, {400, 34}, 22, P::TextDim, TextAnchor::MiddleLeft);

    // Playable: stars, best score, play.
    auto& opened = Stretched(ctx, "CardOpened", t).gameObject();
    // This card stays active after building, while the three locked cards start hidden. They use
    // the same right end of the row, so showing one of them means hiding this one.
    item.CardOpened = &opened;
    auto& stars = Widget(ctx, "Stars", opened.transform(), kRight, {-250, 22}, {150, 44});
    // Centres at -50, 0 and 50. A filled star is created after the empty one at the same place and
    // hides it, so switching a filled star off reveals the outline. `StarImages` runs from left to
    // right: with the first two active the row reads as two stars out of three.
    for (int i = 0; i < 3; ++i) {
        const float x = -50.0f + 50.0f * static_cast<float>(i);
        Picture(ctx, "StarEmpty", stars, kCentre, {x, 0}, {42, 42}, P::White, art.Sprite("star_empty"));
        auto& star = Picture(ctx, "Star", stars, kCentre, {x, 0}, {42, 42}, P::White, art.Sprite("star"));
        item.StarImages.push_back(&star.gameObject());
    }
    item.TextBestScore = &RowText(ctx, "TextBestScore", opened.transform(), kRight, {-250, -24}, {180, 36},
                                  24, P::TextDim, TextAnchor::MiddleCenter);
    auto& playButton = MakeButton(ctx, "ButtonPlay", opened.transform(), kRight, {-82, 0}, {120, 80},
                                  P::White, art.Sprite("button"), [&item] { item.OnClickPlay(); });
    Picture(ctx, "Icon", playButton.transform(), kCentre, {3, 0}, {44, 44}, P::White, art.Sprite("play"));

    // Makes a full-size holder for one locked state and hides it. Hiding the holder takes its
    // button along, so a press cannot reach a state that does not apply.
    auto card = [&](const char* name) {
        auto& c = Stretched(ctx, name, t).gameObject();
        c.SetActive(false);
        return &c;
    };
    item.CardLockedProgress = card("CardLockedProgress");
    auto& locked =
        MakeButton(ctx, "ButtonLocked", item.CardLockedProgress->transform(), kRight, {-170, 0}, {290, 96},
                   P::White, art.Sprite("lock_card"), [&item] { item.OnClickLockedItem(); });
    Picture(ctx, "Icon", locked.transform(), kLeft, {44, 0}, {44, 44}, P::TextDim, art.Sprite("lock"));
    Label(ctx, "Text", locked.transform(), kLeft, {175, 0}, {200, 70}, "Pass the song\nbefore", 22).color =
        P::TextDim;

    item.CardLockedAds = card("CardLockedAds");
    auto& ads = MakeButton(ctx, "ButtonBuyAds", item.CardLockedAds->transform(), kRight, {-170, 0}, {290, 96},
                           P::White, art.Sprite("button"), [&item] { item.OnClickBuyAds(); });
    Picture(ctx, "Icon", ads.transform(), kLeft, {44, 0}, {46, 46}, P::White, art.Sprite("video"));
    Label(ctx, "Text", ads.transform(), kLeft, {160, 0}, {200, 70}, "Watch to\nunlock", 24, true).color =
        P::Cyan;

    // The price text starts empty; it is kept in `item`, since the amount depends on the song.
    item.CardLockedOrbs = card("CardLockedOrbs");
    auto& buy = MakeButton(ctx, "ButtonBuyOrbs", item.CardLockedOrbs->transform(), kRight, {-170, 0},
                           {290, 96}, P::White, art.Sprite("lock_card"), [&item] { item.OnClickBuyOrbs(); });
    Picture(ctx, "Icon", buy.transform(), kLeft, {40, 0}, {40, 40}, P::TextDim, art.Sprite("lock"));
    Picture(ctx, "Orb", buy.transform(), kLeft, {96, 0}, {44, 44}, P::White, art.Sprite("orb"));
    item.TextOrbsPrice = &RowText(ctx, "TextOrbsPrice", buy.transform(), kLeft, {150, 0}, {170, 70}, 36,
                                  P::Gold, TextAnchor::MiddleCenter, true);
}

}  // namespace

// The heights have to agree with the layouts built above. `NONE` has no layout, so such a row is
// an empty gap of 14 units.
float TrackItemViewsHolder::RowHeight(TrackItemType type) {
    switch (type) {
        case TrackItemType::TRACK:
            return TrackRowSize.y;
        case TrackItemType::STATUS_BAR:
        case TrackItemType::ADD_ORBS_SKINS:
        case TrackItemType::UPLOAD_USER_TRACK:
            return 110;
        case TrackItemType::LAST:
            return 200;
        case TrackItemType::NONE:
            return 14;
    }
    // Reached for a value outside the enumerators. The switch has no `default`, which lets
    // compilers warn when a new type is added without a height.
    return 14;
}

// Builds the complete row under `parent` before any item is known, so the cost is paid once and
// `Bind` has just to switch and fill. The holder keeps plain pointers to the new objects and must
// not be used after they are destroyed.
std::unique_ptr<TrackItemViewsHolder> TrackItemViewsHolder::Create(Engine::Context& ctx,
                                                                   Engine::Transform& parent,
                                                                   const MenuRowActions& actions) {
    MenuArt& art = MenuArt::Of(ctx);
    // Has to be paired with `EndConstruction`: do not add a return in between. By the time
    // construction ends the layouts are wired up and hidden.
    ctx.Objects().BeginConstruction();
    auto& root = ctx.CreateGameObject("Row", &parent);
    auto& rect = root.AddComponent<RectTransform>();
    // The size of a track row, whatever the row will show; heights for other types come from
    // `RowHeight`.
    rect.SizeDelta = TrackRowSize;
    auto& row = root.AddComponent<MenuItemUniversal>();
    BuildStatusBar(ctx, art, row, actions);
    BuildSmallLayouts(ctx, art, row, actions);
    BuildTrackRow(ctx, art, row);
    row.DisableLayouts();
    ctx.Objects().EndConstruction();
    auto holder = std::make_unique<TrackItemViewsHolder>();
    holder->root = &root;
    holder->rect = &rect;
    // Room for the names `Bind` composes. "Track_" takes 6 characters, so song ids of up to 58 fit
    // without a new allocation.
    holder->name_.reserve(64);
    holder->CollectViews();
    return holder;
}

// Needs `root` to be set first. Without a root `ViewHolder` becomes null, and `Bind` and
// `TrackRow` dereference it unchecked, so they require a holder on which this has succeeded.
void TrackItemViewsHolder::CollectViews() {
    ViewHolder = root != nullptr ? root->GetComponent<MenuItemUniversal>() : nullptr;
}

// The cast is not checked at run time. It holds because `BuildTrackRow` stores a `MenuItem2Script`
// in `TrackItem`; putting another type there would make this undefined behaviour.
MenuItem2Script& TrackItemViewsHolder::TrackRow() const {
    return *static_cast<MenuItem2Script*>(ViewHolder->TrackItem);
}

void TrackItemViewsHolder::ShowPreviewDish(bool shown) {
    TrackRow().ShowPreviewDish(shown);
}

namespace {
// Writes the prefix, `a` and, when `b` is given, a slash and `b`: 3 and 12 give "3/12", the prefix
// "+" and 25 give "+25". The prefix is copied without a bounds check and shares the first 20
// characters with `a`. An int32_t needs up to 11, so keep the prefix to 9 or fewer. Even then the
// slash and a second number end by 32, within the 48.
void SetCount(Text* text, std::string_view prefix, int32_t a, const int32_t* b = nullptr) {
    if (text == nullptr) return;
    char buffer[48];
    char* p = buffer;
    for (char c : prefix) *p++ = c;
    p = std::to_chars(p, buffer + 20, a).ptr;
    if (b != nullptr) {
        *p++ = '/';
        p = std::to_chars(p, buffer + sizeof buffer, *b).ptr;
    }
    const std::string_view value(buffer, static_cast<std::size_t>(p - buffer));
    // Rebinding with unchanged counts leaves the text untouched.
    if (text->text != value) text->text.assign(value);
}
}  // namespace

// Can be called again and again with items of different types, because it sets the visibility of
// all five layouts each time rather than relying on what the last item left. The row must come
// from `Create`. The order is name, visibility, contents.
void TrackItemViewsHolder::Bind(const TrackItemModel& item, std::string_view playingSongId,
                                const StatusCounts& counts) {
    MenuItemUniversal& view = *ViewHolder;
    switch (item.Type) {
        case TrackItemType::TRACK:
            name_.assign("Track_").append(item.TrackData.SongId);
            break;
        case TrackItemType::STATUS_BAR:
            name_.assign("RowStatusBar");
            break;
        case TrackItemType::LAST:
            name_.assign("RowLast");
            break;
        // The orbs, upload and empty rows share one name, so they cannot be told apart by it.
        default:
            name_.assign("Row");
            break;
    }
    // Compared first, so a row bound again to the same song is not renamed.
    if (root->Name() != name_) root->SetName(name_);
    // The layouts hidden but the item's (as DisableLayouts and showing one would leave them,
    // without switching the one that stays on off and on again).
    auto show = [](Engine::Component* layout, bool shown) {
        if (layout != nullptr) layout->gameObject().SetActive(shown);
    };
    // At most one of the five conditions is true. For `NONE` none is, and the row stays blank.
    show(view.ItemStatusBar(), item.Type == TrackItemType::STATUS_BAR);
    show(view.TrackItem, item.Type == TrackItemType::TRACK);
    show(view.ItemAddOrbsAndSkins, item.Type == TrackItemType::ADD_ORBS_SKINS);
    // These two are plain objects rather than components, so `show` does not accept them.
    if (view.ItemUploadUserTrack != nullptr)
        view.ItemUploadUserTrack->SetActive(item.Type == TrackItemType::UPLOAD_USER_TRACK);
    if (view.LastItem != nullptr) view.LastItem->SetActive(item.Type == TrackItemType::LAST);
    switch (item.Type) {
        case TrackItemType::STATUS_BAR:
            if (MenuItemStatusBar* bar = view.ItemStatusBar()) {
                // Passing the total's address asks for the form with a slash; the other counts are
                // single numbers.
                SetCount(bar->TextSkins, "", counts.SkinsNumber, &counts.SkinsTotal);
                SetCount(bar->TextOrbs, "", counts.Orbs);
                SetCount(bar->TextAddOrbsCount, "+", counts.RewardOrbs);
            }
            return;
        case TrackItemType::ADD_ORBS_SKINS:
            if (view.ItemAddOrbsAndSkins != nullptr)
                SetCount(view.ItemAddOrbsAndSkins->TextAddOrbsValue, "+", counts.RewardOrbs);
            return;
        case TrackItemType::TRACK:
            if (view.TrackItem == nullptr) return;
            view.TrackItem->UpdateState(item.TrackData, item.TrackSave);
            // Comes after `UpdateState`: it receives just the id of the playing song, so the item
            // must already hold its own track to compare with it.
            view.TrackItem->SetIsPlaying(playingSongId);
            return;
        // The upload and last rows have fixed texts and `NONE` shows nothing, so there is no data
        // to write.
        default:
            return;
    }
}

}  // namespace Lumenrun
