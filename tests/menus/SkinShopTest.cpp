// The skin shop screen in a headless engine: a small skin pack (free, orbs, video, score-priced, and
// one without a hero template), the save store over the engine's data folder, the Firebase
// manager (analytics and the messaging token) and, where a test needs them, the ad mediator over
// the local ad network.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/HeroSkins.hpp"
#include "app/PlayScene.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "menus/SkinIcons.hpp"
#include "menus/SkinShopController.hpp"
#include "menus/SkinShopScreen.hpp"
#include "menus/UISkinItem.hpp"
#include "menus/UISkinUnlockSelectButton.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Clipboard.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaveFormat.hpp"
#include "save/DataSaver.hpp"
#include "services/AdHelper.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticService.hpp"
#include "services/FirebaseManager.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

namespace {

using Engine::LogLevel;
using Lumenrun::Price;
using Lumenrun::UISkinUnlockSelectButton;

// The values are indexes into the pack that SetUp builds, and the same numbers are stored in
// SkinIndex and PurchasedSkins. The order here and in the pack must change together.
enum SkinId : int32_t { FREE = 0, ORBS = 1, VIDEO = 2, BY_SCORE = 3, NO_TEMPLATE = 4 };

// A test sets `save` and `options` first and then calls OpenShop. `shop` and `button` point into
// the loaded scene, so they must not be used once another scene has replaced it.
class SkinShop : public ::testing::Test {
protected:
    void SetUp() override {
        Glowdash::App::EnsurePlayServices(*engine);
        settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        auto pack = std::make_shared<Lumenrun::SkinPack>();
        pack->skins = {{"Classic", "", "HeroClassic", Price(Price::Type::ORBS, 0)},
                       {"Ember", "", "HeroEmber", Price(Price::Type::ORBS, 300)},
                       {"Frost", "", "HeroFrost", Price(Price::Type::ADS, 1)},
                       {"Medal", "", "HeroPrism", Price(Price::Type::SCORE, 5)},
                       {"Lost", "", "NoSuchHero", Price(Price::Type::ORBS, 0)}};
        settings->SkinPack = pack;
        Lumenrun::DataSaver::Install(engine.DataFolder());
        save = std::make_shared<Lumenrun::DataSave>();
        auto& services = engine->CreateGameObject("Services");
        // The services object must outlive scene loads, because several tests leave the shop and
        // then read events or the token.
        engine->Objects().DontDestroyOnLoad(services);
        services.AddComponent<Kelmora::Utils::FirebaseManager>(h.sdks->Firebase());
        // Events reads what analytics records, so collection is switched on before a test presses
        // anything.
        h.sdks->Firebase().Analytics().SetAnalyticsCollectionEnabled(true);
        options.SkinTemplate = [](const std::string& prefab) {
            return Lumenrun::HeroSkins::ForPrefab(prefab);
        };
        // Icon drawing is off unless a test turns it on, as the icon test does.
        options.RenderIcons = false;
        // Shared text is collected here and does not reach the clipboard; the desktop share test
        // sets this back to null.
        options.Share = [this](const std::string& text) { shared.push_back(text); };
        // The builder captures `this` and reads the options when the scene loads, so a change made
        // after OpenShop has no effect until the next load.
        engine->Scenes().Register(
            "Shop", [this](Engine::Context& ctx) { shop = &Lumenrun::BuildSkinShopScreen(ctx, options); });
        // A bare scene under the name that the Back button loads.
        engine->Scenes().Register("MenuScene", [](Engine::Context& ctx) { ctx.CreateGameObject("Menu"); });
    }

    // Saves first, since the shop reads its data from the store, and looks the button up again
    // because each load builds a new one.
    void OpenShop(int frames = 2) {
        Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
        engine->LoadScene("Shop");
        engine.Step(frames);
        button = engine->Find("SkinShopScreen/ButtonSelectSkin")->GetComponent<UISkinUnlockSelectButton>();
    }

    std::string Text(const std::string& path) {
        Engine::GameObject* o = engine->Find(path);
        auto* text = o != nullptr ? o->GetComponentInChildren<Engine::UI::Text>() : nullptr;
        return text != nullptr ? text->text : std::string("<none>");
    }
    bool Shown(const std::string& path) {
        Engine::GameObject* o = engine->Find(path);
        return o != nullptr && o->ActiveInHierarchy();
    }
    std::string Label() { return button->LabelText->text; }
    // Text also reads hidden objects, so visibility is checked first; otherwise a leftover price
    // would look as if it were shown.
    std::string PriceShown() {
        return Shown("SkinShopScreen/ButtonSelectSkin/Action/Price")
                   ? Text("SkinShopScreen/ButtonSelectSkin/Action/Price/PriceText")
                   : std::string("<hidden>");
    }
    bool VideoIcon() { return Shown("SkinShopScreen/ButtonSelectSkin/Action/AdsIcon"); }
    // Goes through the item's own button, as a player's tap would; an index outside the list
    // throws from `at`.
    void Focus(int32_t index) {
        shop->SkinItems().at(static_cast<std::size_t>(index))->Button->onClick.Invoke();
    }
    // The name of the preview's hero template under the holder ("" for none).
    std::string Preview() {
        // Takes the first active child, so inactive ones are passed over. Tests that move the
        // focus step a frame before they read this.
        for (Engine::Transform* child : engine->Find("SkinRoot")->transform().Children())
            if (child->gameObject().ActiveSelf()) return child->gameObject().Name();
        return "";
    }
    // Decodes the file on disk, unlike shop->Save(), which is the data in memory; comparing the
    // two shows whether a change was really written.
    Lumenrun::DataSave Stored() {
        return Lumenrun::DataSaveFormat::Decode(
            Engine::FileSystem::ReadBytes(engine.DataFolder() / "game_data_v3_DataSave"));
    }
    // Each event becomes one line of its name and "key=value" pairs. dump() quotes strings and
    // leaves numbers bare, as in item_buy name="Ember" type="skin" value=-300.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& line : h.Analytics("firebase")) {
            std::string e = line.event;
            for (const auto& [key, value] : line.params.items()) e += " " + key + "=" + value.dump();
            out.push_back(e);
        }
        return out;
    }
    // The whole line must match, so an expected event has to list every parameter in the order
    // Events writes them.
    bool Logged(const std::vector<std::string>& events, const std::string& event) {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    // The ad mediator over the local ad network, with a rewarded video ready.
    void EnableAds() {
        auto& object = engine->CreateGameObject("Ads");
        engine->Objects().DontDestroyOnLoad(object);
        auto& manager = object.AddComponent<Lumenrun::GameInitialManager>();
        object.AddComponent<Kelmora::Utils::AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution())
            .isShowDebugLog = false;
        auto& ads = object.AddComponent<Kelmora::Utils::AdHelper>(h.sdks->AdNetwork());
        manager.SetSettingJson(R"({"ironsrc_android_key": "local-key"})");
        manager.InitSettingDataFromJson();
        engine.Step();
        ads.Initialize(manager.InitSettingData()->ironsrc_android_key, &h.sdks->Tracker());
        // The scene's builder copies this choice into the shop as it loads, so EnableAds has to
        // come before OpenShop.
        options.SkipVideos = false;
        // Waits for a loaded video so that the caller can press the button straight away.
        ASSERT_TRUE(h.StepUntil([] { return Lumenrun::Advertising::IsRewardedVideoLoaded(); }));
    }

    TestSupport::ServicesHarness h{0.1};
    // A reference into the harness, which must therefore be declared first: members are
    // initialised in the order of declaration.
    TestSupport::HeadlessEngine& engine = h.engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    std::shared_ptr<Lumenrun::DataSave> save;
    Lumenrun::SkinShopScreenOptions options;
    Lumenrun::SkinShopController* shop = nullptr;
    UISkinUnlockSelectButton* button = nullptr;
    std::vector<std::string> shared;
};

TEST_F(SkinShop, OpensOnTheEquippedSkinWithItsMarksAndPreview) {
    save->SkinIndex = ORBS;
    save->PurchasedSkins = {ORBS};
    save->Orbs = 42;
    // The capture starts before the shop opens because the line it looks for is written during
    // opening.
    Engine::LogCapture log(true);
    OpenShop();
    EXPECT_EQ(engine->Prefs().GetString("lastLoadedScene"), "Shop");
    EXPECT_EQ(shop->InFocus(), ORBS);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "select skin: 1"));
    EXPECT_EQ(Label(), "EQUIPPED");
    EXPECT_EQ(PriceShown(), "<hidden>");
    EXPECT_EQ(Text("SkinShopScreen/TextCurrentSkin"), "Ember");
    EXPECT_EQ(Text("SkinShopScreen/Header/Orbs/TextOrbs"), "42");
    EXPECT_EQ(Preview(), "HeroEmber");
    ASSERT_EQ(shop->SkinItems().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // On opening, focus and equipped mark sit on the same skin; they part as soon as the focus
        // moves.
        EXPECT_EQ(shop->SkinItems()[i]->Selector->ActiveSelf(), i == ORBS);
        EXPECT_EQ(shop->SkinItems()[i]->EquippedSelector->ActiveSelf(), i == ORBS);
        // Locked: neither free nor purchased.
        EXPECT_EQ(shop->SkinItems()[i]->Locked->ActiveSelf(), i == VIDEO || i == BY_SCORE);
    }
    // Focus moves; the equipped mark stays.
    Focus(VIDEO);
    EXPECT_TRUE(shop->SkinItems()[VIDEO]->Selector->ActiveSelf());
    EXPECT_FALSE(shop->SkinItems()[ORBS]->Selector->ActiveSelf());
    EXPECT_TRUE(shop->SkinItems()[ORBS]->EquippedSelector->ActiveSelf());
    // The new preview is read after a frame, not right after the press.
    engine.Step();
    EXPECT_EQ(Preview(), "HeroFrost");
}

TEST_F(SkinShop, LabelsAndPricesByOwnershipAndPriceType) {
    struct Case {
        int32_t skin;
        bool purchased;
        const char* label;
        const char* price;
        bool video;
        bool action;
    };
    // A price is shown only for an unowned skin that costs orbs, and the video icon only for an
    // unowned video skin, whose price value of 1 never appears as text. Ownership hides both and
    // turns the label into "EQUIP".
    const Case cases[] = {
        {FREE, false, "EQUIP", "<hidden>", false, true},  // free: no "0" price
        {ORBS, false, "UNLOCK", "300", false, true},
        {ORBS, true, "EQUIP", "<hidden>", false, true},
        {VIDEO, false, "UNLOCK", "<hidden>", true, true},
        {VIDEO, true, "EQUIP", "<hidden>", false, true},
        {BY_SCORE, false, "UNLOCK", "<hidden>", false, false},  // nothing here unlocks it: no dead button
    };
    // Equips a skin that is in none of the cases; otherwise one of them would read "EQUIPPED".
    save->SkinIndex = NO_TEMPLATE;
    OpenShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skin " << c.skin << (c.purchased ? " purchased" : ""));
        // The button shows what SetSkin is given; the save only says which skin is equipped.
        button->SetSkin(settings->SkinPack->skins[static_cast<std::size_t>(c.skin)], c.skin, c.purchased,
                        save);
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(PriceShown(), c.price);
        EXPECT_EQ(VideoIcon(), c.video);
        EXPECT_EQ(Shown("SkinShopScreen/ButtonSelectSkin/Action"), c.action);
        EXPECT_FALSE(Shown("SkinShopScreen/ButtonSelectSkin/Action/TextEquip"));  // interface 1
    }
}

TEST_F(SkinShop, InterfaceThreeShowsTheEquipDecorationOnlyOnAnOwnedSkinNotEquipped) {
    // Set before OpenShop, because the screen is built from the options.
    options.UIVersion = "3";
    save->SkinIndex = FREE;
    OpenShop();
    const std::string decoration = "SkinShopScreen/ButtonSelectSkin/Action/TextEquip";
    EXPECT_EQ(Label(), "EQUIPPED");
    EXPECT_FALSE(Shown(decoration));
    Focus(NO_TEMPLATE);  // free, not equipped
    EXPECT_EQ(Label(), "EQUIP");
    EXPECT_TRUE(Shown(decoration));
    EXPECT_EQ(PriceShown(), "<hidden>");
    // An unowned skin shows its price where an owned one shows the decoration.
    Focus(ORBS);
    EXPECT_EQ(Label(), "UNLOCK");
    EXPECT_FALSE(Shown(decoration));
    EXPECT_EQ(PriceShown(), "300");
}

TEST_F(SkinShop, BuyingWithOrbsNeedsTheWholePrice) {
    // The two sides of the limit: one orb short of the price of 300, and exactly the price.
    for (int32_t orbs : {299, 300}) {
        SCOPED_TRACE(orbs);
        // A new save for each pass, so that nothing bought or spent carries over.
        save = std::make_shared<Lumenrun::DataSave>();
        save->Orbs = orbs;
        std::vector<std::string> toasts;
        OpenShop();
        // The handler holds a reference to this pass's `toasts` and must be unsubscribed before
        // the vector goes out of scope.
        engine->Signals().Subscribe<Lumenrun::SignalShowToast>(
            this, [&toasts](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
        Focus(ORBS);
        button->OnBtnPressed();
        const auto events = Events();
        EXPECT_TRUE(Logged(events, R"(button_click name="buy_skin")"));
        // A reference to the live save: the later checks on `now` see changes made after this
        // line.
        const auto& now = *shop->Save();
        if (orbs == 299) {
            EXPECT_EQ(toasts, std::vector<std::string>{"Not enough ORBS"});
            EXPECT_EQ(now.Orbs, 299);
            EXPECT_TRUE(now.PurchasedSkins.empty());
            EXPECT_EQ(now.SkinIndex, FREE);
            EXPECT_EQ(Label(), "UNLOCK");
            EXPECT_TRUE(shop->SkinItems()[ORBS]->Locked->ActiveSelf());
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_EQ(now.Orbs, 0);
            EXPECT_EQ(now.PurchasedSkins, std::vector<int32_t>{ORBS});
            EXPECT_EQ(now.SkinIndex, ORBS);
            EXPECT_EQ(Text("SkinShopScreen/Header/Orbs/TextOrbs"), "0");
            EXPECT_EQ(Label(), "EQUIPPED");
            EXPECT_FALSE(shop->SkinItems()[ORBS]->Locked->ActiveSelf());
            // The orbs spent are reported as a negative value.
            EXPECT_TRUE(Logged(events, R"(item_buy name="Ember" type="skin" value=-300)"))
                << testing::PrintToString(events);
            // The shop is still open here, so the purchase itself must have written the file.
            EXPECT_EQ(Stored().PurchasedSkins, std::vector<int32_t>{ORBS});
            EXPECT_EQ(Stored().Orbs, 0);
            // Bought once: a second request for it equips, never pays or lists it again.
            shop->Save()->Orbs = 500;
            // With 500 orbs the skin could be paid for again; the balance staying at 500 shows
            // that ownership is checked before the price.
            engine->Signals().Send(Lumenrun::SignalPurchaseSkinRequest{ORBS});
            EXPECT_EQ(now.Orbs, 500);
            EXPECT_EQ(now.PurchasedSkins, std::vector<int32_t>{ORBS});
        }
        engine->Signals().Unsubscribe<Lumenrun::SignalShowToast>(this);
        // Leaves the shop so that the next pass opens a new one on its own save.
        engine->LoadScene("MenuScene");
        engine.Step(2);
    }
}

TEST_F(SkinShop, AFreeSkinIsEquippedWithoutBeingPurchased) {
    save->SkinIndex = ORBS;
    save->PurchasedSkins = {ORBS};
    OpenShop();
    Focus(FREE);
    EXPECT_EQ(Label(), "EQUIP");
    button->OnBtnPressed();
    EXPECT_EQ(shop->Save()->SkinIndex, FREE);
    // Skin 0 is free and is not added to the list; being equipped does not count as a purchase.
    EXPECT_EQ(shop->Save()->PurchasedSkins, std::vector<int32_t>{ORBS});
    EXPECT_EQ(Label(), "EQUIPPED");
    EXPECT_TRUE(shop->SkinItems()[FREE]->EquippedSelector->ActiveSelf());
    EXPECT_FALSE(shop->SkinItems()[ORBS]->EquippedSelector->ActiveSelf());
    const auto events = Events();
    EXPECT_TRUE(Logged(events, R"(button_click name="choose_skin")"));
    // Equipping reports item_usage, the event for using an owned skin, where buying reports
    // item_buy.
    EXPECT_TRUE(Logged(events, R"(item_usage name="Classic" type="skin")")) << testing::PrintToString(events);
    EXPECT_EQ(Stored().SkinIndex, FREE);
    // "EQUIPPED" pressed equips the same skin again.
    button->OnBtnPressed();
    EXPECT_EQ(shop->Save()->SkinIndex, FREE);
}

TEST_F(SkinShop, ASavedIndexOutsideThePackIsClampedAndAMissingTemplateLeavesAnEmptyPreview) {
    // The pack's indexes run from 0 to 4, so 5 is the first one past the end.
    for (int32_t index : {-3, 5, 99}) {
        SCOPED_TRACE(index);
        save = std::make_shared<Lumenrun::DataSave>();
        save->SkinIndex = index;
        OpenShop();
        // Any index outside the pack falls back to 0, not to the nearest end: 99 becomes 0, not 4.
        EXPECT_EQ(shop->Save()->SkinIndex, 0);
        EXPECT_EQ(shop->InFocus(), 0);
        EXPECT_EQ(Label(), "EQUIPPED");
        engine->LoadScene("MenuScene");
        engine.Step(2);
    }
    Engine::LogCapture log(true);
    // `save` is still the one from the last pass, now with index 0, so the shop opens on the first
    // skin and the focus has to be moved.
    OpenShop();
    Focus(NO_TEMPLATE);
    engine.Step();
    EXPECT_EQ(Preview(), "");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no hero template for skin: Lost"));
    // Only the preview stays empty; the skin's name is still shown.
    EXPECT_EQ(Text("SkinShopScreen/TextCurrentSkin"), "Lost");
}

TEST_F(SkinShop, BackGoesToTheMenuAndLeavingSavesOnceMore) {
    OpenShop();
    // Changed in memory only, so the file can hold 77 only if leaving the shop saves.
    shop->Save()->Orbs = 77;  // changed without a save of its own
    engine->Find("SkinShopScreen/Header/ButtonBack")->GetComponent<Engine::UI::Button>()->onClick.Invoke();
    // The scene change takes effect while frames are stepped, not inside the press.
    engine.Step(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MenuScene");
    EXPECT_TRUE(Logged(Events(), R"(button_click name="skin_shop_back")"));
    EXPECT_EQ(Stored().Orbs, 77);
}

TEST_F(SkinShop, AVideoSkinWithoutALoadedVideoToastsAndChangesNothing) {
    // The option must be off for the shop to ask for a video at all.
    options.SkipVideos = false;  // no ad mediator: no video is ever loaded
    OpenShop();
    std::vector<std::string> toasts;
    engine->Signals().Subscribe<Lumenrun::SignalShowToast>(
        this, [&toasts](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
    Engine::LogCapture log(true);
    Focus(VIDEO);
    EXPECT_EQ(Label(), "UNLOCK");
    EXPECT_TRUE(VideoIcon());
    button->OnBtnPressed();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SignalPurchaseSkinRequest come"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "skin as reward"));
    // Without a video the request ends in a toast and a "failed" event, and the list of purchases
    // stays empty.
    EXPECT_EQ(toasts, std::vector<std::string>{"Sorry, video isn't uploaded"});
    EXPECT_TRUE(shop->Save()->PurchasedSkins.empty());
    EXPECT_TRUE(Logged(Events(), R"(reward_placement placement="ball_shop" result="failed")"))
        << testing::PrintToString(Events());
    engine->Signals().Unsubscribe<Lumenrun::SignalShowToast>(this);
}

TEST_F(SkinShop, AWatchedVideoOwnsAndEquipsTheSkinAndAFailedOneLeavesAllAsItWas) {
    options.SkipVideos = false;
    OpenShop();
    // Each showing adds one callback to both lists, so the same index in `watched` and `failed`
    // belongs to the same video.
    std::vector<std::function<void()>> watched, failed;
    // Replaced after OpenShop because these hooks belong to the shop object that the load has just
    // built.
    shop->Videos.IsLoaded = [] { return true; };
    shop->Videos.Show = [&](std::function<void()> w, std::function<void()> f) {
        watched.push_back(std::move(w));
        failed.push_back(std::move(f));
    };
    std::vector<std::string> toasts;
    engine->Signals().Subscribe<Lumenrun::SignalShowToast>(
        this, [&toasts](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
    Focus(VIDEO);
    button->OnBtnPressed();
    ASSERT_EQ(failed.size(), 1u);
    // A failed video must leave the skin locked and the button ready for another try, which the
    // second press below relies on.
    failed[0]();
    EXPECT_EQ(toasts, std::vector<std::string>{"Sorry, video isn't uploaded"});
    EXPECT_TRUE(shop->Save()->PurchasedSkins.empty());
    EXPECT_EQ(shop->Save()->SkinIndex, FREE);
    EXPECT_EQ(Label(), "UNLOCK");
    EXPECT_TRUE(VideoIcon());

    Engine::LogCapture log(true);
    button->OnBtnPressed();
    // The second press is the second showing, so its callbacks have index 1.
    ASSERT_EQ(watched.size(), 2u);
    watched[1]();
    watched[1]();  // an answer counts once
    failed[1]();   // and a failure after the reward is not reported
    EXPECT_TRUE(log.Contains(LogLevel::Info, "rewarded callback"));
    EXPECT_EQ(shop->Save()->PurchasedSkins, std::vector<int32_t>{VIDEO});
    EXPECT_EQ(shop->Save()->SkinIndex, VIDEO);
    EXPECT_EQ(Label(), "EQUIPPED");
    EXPECT_FALSE(VideoIcon());
    EXPECT_EQ(Stored().PurchasedSkins, std::vector<int32_t>{VIDEO});
    // The only toast is from the first, failed video; the late failure adds none.
    EXPECT_EQ(toasts.size(), 1u);
    const auto events = Events();
    // Two showings give exactly two results, one "watched" and one "failed", although four
    // callbacks were called.
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         R"(reward_placement placement="ball_shop" result="watched")"),
              1);
    EXPECT_EQ(
        std::count(events.begin(), events.end(), R"(reward_placement placement="ball_shop" result="failed")"),
        1);
    engine->Signals().Unsubscribe<Lumenrun::SignalShowToast>(this);
}

TEST_F(SkinShop, AnAnswerAfterLeavingSavesTheOwnershipOnly) {
    // Comes first because it changes the options that OpenShop builds the screen from.
    EnableAds();
    OpenShop();
    Focus(VIDEO);
    button->OnBtnPressed();
    // Leaves only once the video is on screen, so that its answer comes after the shop is gone.
    ASSERT_TRUE(h.StepUntil([&] { return h.sdks->AdNetwork().Showing(); }));
    engine->LoadScene("MenuScene");
    engine.Step(2);
    ASSERT_EQ(engine->ActiveSceneName(), "MenuScene");
    // `shop` is no longer valid here, so the reward is awaited in the stored file.
    ASSERT_TRUE(h.StepUntil([&] { return !Stored().PurchasedSkins.empty(); }));
    EXPECT_EQ(Stored().PurchasedSkins, std::vector<int32_t>{VIDEO});
    EXPECT_EQ(Stored().SkinIndex, FREE);  // owned, not equipped behind the player's back
    EXPECT_EQ(engine->ActiveSceneName(), "MenuScene");
}

TEST_F(SkinShop, EveryTenthHiddenPressSharesTheTokenWhichIsNeverLogged) {
    Engine::LogCapture log(true);
    // The count wraps at ten: 9 presses share nothing, 10 share once and 20 share twice.
    for (const auto& [presses, shares] : {std::pair{9, 0}, {10, 1}, {20, 2}}) {
        SCOPED_TRACE(presses);
        // Each pass opens a new shop whose button starts counting from 0.
        OpenShop();
        shared.clear();
        for (int i = 0; i < presses; ++i) button->HideButtonClick();
        // The count is what remains after full tens: 9 for nine presses, 0 for ten and for twenty.
        EXPECT_EQ(button->PressCount(), presses % 10);
        // The token comes back later, so frames are stepped with a short sleep until the shares
        // arrive or 200 frames have passed.
        for (int i = 0; i < 200 && shared.size() < static_cast<std::size_t>(shares); ++i) {
            engine.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Three more frames give a share too many the chance to show up before the exact count is
        // checked.
        engine.Step(3);
        EXPECT_EQ(shared.size(), static_cast<std::size_t>(shares));
        engine->LoadScene("MenuScene");
        engine.Step(2);
    }
    const std::string token = h.sdks->Firebase().Token();
    // An empty token would be found in every line and make the search below meaningless, so the
    // test stops here.
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(shared.front(), "Instance ID Token " + token);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Instance ID Token received"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

TEST_F(SkinShop, TheTokenArrivesOnTheMainThreadAndAFailedRequestSharesNothing) {
    OpenShop();
    std::optional<std::string> answer;
    // A default id belongs to no thread, so it doubles as the sign that no answer has come yet.
    std::thread::id answeredOn;
    h.sdks->Firebase().Messaging().RequestTokenAsync([&](const std::optional<std::string>& token) {
        answer = token;
        answeredOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(h.StepUntil([&] { return answeredOn != std::thread::id(); }));
    // StepUntil runs on this thread, so equal ids mean that the answer was delivered while frames
    // were stepped, not on a worker.
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, h.sdks->Firebase().Token());

    // Switched on only after the successful request has been answered, so it affects the requests
    // that follow.
    h.sdks->Firebase().SetTokenRequestFails(true);
    bool failed = false;
    // This request is made before the button's and fails the same way; it tells the test when
    // failures are being delivered.
    h.sdks->Firebase().Messaging().RequestTokenAsync(
        [&](const std::optional<std::string>& token) { failed = !token.has_value(); });
    for (int i = 0; i < 10; ++i) button->HideButtonClick();
    ASSERT_TRUE(h.StepUntil([&] { return failed; }));
    // Further frames let the button's own request be answered as well before checking that nothing
    // was shared.
    engine.Step(5);
    EXPECT_TRUE(shared.empty());
    // The failure must also leave no text waiting to be shared on a later frame.
    EXPECT_FALSE(button->PendingShare().has_value());
}

TEST_F(SkinShop, TheDesktopShareCopiesTheTextWithAToast) {
    // Without a share function the shop falls back to copying the text to the clipboard.
    options.Share = nullptr;
    OpenShop();
    std::vector<std::string> toasts;
    engine->Signals().Subscribe<Lumenrun::SignalShowToast>(
        this, [&toasts](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
    for (int i = 0; i < 10; ++i) button->HideButtonClick();
    // The toast marks the end of the token request and the copy, so the clipboard is read after
    // it.
    ASSERT_TRUE(h.StepUntil([&] { return !toasts.empty(); }));
    auto* clip = engine->Services().Find<Engine::ClipboardText>();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->text, "Instance ID Token " + h.sdks->Firebase().Token());
    EXPECT_EQ(toasts, std::vector<std::string>{"Copied to the clipboard"});
    engine->Signals().Unsubscribe<Lumenrun::SignalShowToast>(this);
}

TEST_F(SkinShop, IconsAreDrawnFromEachSkinsTemplateOncePerContext) {
    // Set before OpenShop because the icons are made for the screen as it is built.
    options.RenderIcons = true;
    OpenShop();
    // The icons belong to the engine's context and not to the scene, so this reference stays valid
    // across the scene loads below.
    Lumenrun::SkinIcons& icons = Lumenrun::SkinIcons::Of(*engine);
    // Four skins have templates (HeroClassic, HeroEmber, HeroFrost, HeroPrism); "NoSuchHero" none.
    EXPECT_EQ(icons.Drawn(), 4);
    // A reference into the current shop, to be used only until the scene changes.
    const auto& items = shop->SkinItems();
    for (int32_t i : {FREE, ORBS, VIDEO, BY_SCORE}) {
        SCOPED_TRACE(i);
        const auto& sprite = items[static_cast<std::size_t>(i)]->Icon->sprite;
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->Width(), Lumenrun::SkinIcons::IconPixels);
    }
    EXPECT_EQ(items[NO_TEMPLATE]->Icon->sprite, nullptr);
    // Each icon shows its own skin: the centre pixels of the white ball and the orange one differ.
    auto centre = [&](int32_t i) {
        const auto& px = items[static_cast<std::size_t>(i)]->Icon->sprite->Pixels();
        const auto n = static_cast<std::size_t>(Lumenrun::SkinIcons::IconPixels);
        // Pixels are stored row by row, so this is the middle of the middle row; with n = 4 it
        // would be 2 * 4 + 2 = 10.
        return px[n / 2 * n + n / 2];
    };
    EXPECT_NE(centre(FREE), centre(ORBS));
    // A second visit draws nothing new and shows the same pictures.
    const auto ember = items[ORBS]->Icon->sprite;
    engine->LoadScene("MenuScene");
    engine.Step(2);
    OpenShop();
    EXPECT_EQ(icons.Drawn(), 4);
    // Read through the new shop; the same sprite object as before shows that the picture was
    // reused and not drawn again.
    EXPECT_EQ(shop->SkinItems()[ORBS]->Icon->sprite, ember);
}

}  // namespace
