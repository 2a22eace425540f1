// The second-chance and finish screens on their own: a headless engine, the screens' widgets built
// in the test, a rewarded-video provider the test answers by hand, the built-in catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ContentPack.hpp"
#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Intent.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Signals.hpp"
#include "platform/engine/SignalBus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "presentation/UIFinishScreen.hpp"
#include "presentation/UISecondChance.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/AdHelper.hpp"
#include "support/Headless.hpp"

namespace {

using Engine::UI::RectTransform;
using Engine::UI::Text;
using Kelmora::Utils::AdHelper;
using Kelmora::Utils::AdsProvider;
using Lumenrun::SignalSecondChance;
using Lumenrun::UIFinishScreen;

// A quarter second is exact in binary floating point, so whole numbers of steps land exactly on
// the limits the countdown test checks: 60 steps are 15 s and 120 are 30 s, with no rounding
// drift.
constexpr double kFrame = 0.25;

// Always ready; counts video requests; the test raises its answers.
class VideoProvider : public AdsProvider {
public:
    int rewardShows = 0;
    std::string Name() const override { return "IronSource"; }
    // The co_return is what makes this body a coroutine, though it waits for nothing. The tests
    // step the engine once after AddVideos before they rely on the provider.
    Engine::Routine Initialize(std::string, Engine::Sdk::IUserPropertiesTracker*) override {
        Raise(OnInitialized);
        co_return;
    }
    void OnApplicationPaused(bool) override {}
    void OnEnabled() override {}
    void ShowInterstitial() override {}
    // Raises no event, so a requested video stays unfinished until the test calls Watch. That gap
    // is where the tests press buttons again, restart offers or destroy screens.
    void ShowRewardVideo() override { ++rewardShows; }
    void ShowbannerAds(const Kelmora::Utils::AdsBannerSize&, Kelmora::Utils::AdsBannerPosition) override {}
    void ShowBannerAdsPlacement(const Kelmora::Utils::AdsBannerSize&, Kelmora::Utils::AdsBannerPosition,
                                const std::string&) override {}
    void HideBannerAds() override {}
    void DestroyBannerAds() override {}
    bool IsInterstitialReady() override { return true; }
    bool IsRewardVideoReady() override { return true; }
    bool IsBannerReady() override { return false; }
    bool IsRewardVideoAvailable() override { return true; }
    // Plays a whole watched video in one call, in the order opened, rewarded, closed. It doesn't
    // check that a video was requested, so a test can also deliver a repeated or late answer.
    void Watch() {
        Raise(OnRewardVideoOpened);
        Raise(OnRewardedVideoAdRewarded);
        Raise(OnRewardVideoClosed);
    }
};

// Keeps the signals in order of arrival, so comparing a whole vector proves both which answers
// were sent and that no extra one was.
class Recorder : public Engine::IReceive<SignalSecondChance>,
                 public Engine::IReceive<Lumenrun::SignalShowToast> {
public:
    std::vector<int32_t> codes;
    std::vector<std::string> toasts;
    void HandleSignal(const SignalSecondChance& s) override { codes.push_back(s.Code); }
    void HandleSignal(const Lumenrun::SignalShowToast& s) override { toasts.push_back(s.Message); }
};

// Members are built in the order declared and destroyed in reverse. The engine must stay above
// settings, whose initializer reads its text through the engine's assets, and the recorder is gone
// before the engine and its signal bus are.
struct Screens : ::testing::Test {
    TestSupport::HeadlessEngine engine{kFrame};
    std::shared_ptr<Lumenrun::DataGameSession> run = std::make_shared<Lumenrun::DataGameSession>();
    std::shared_ptr<Lumenrun::GameSettings> settings = Lumenrun::SettingsAssets::LoadGameSettings(
        [this](const std::string& path) { return engine->Assets().LoadText(path); });
    // Not owned: the ads component holds the provider. Null until the factory given in AddVideos
    // has run, so only tests that call AddVideos may use it.
    VideoProvider* provider = nullptr;
    Recorder recorder;

    // The shared run and settings go into the box before a test builds any screen. The fixture
    // keeps the same pointers, so a later change to run is a change to the object in the box.
    void SetUp() override {
        Common::InstanceBox::Add(run);
        Common::InstanceBox::Add(settings);
        Lumenrun::DataSaver::Install(engine.DataFolder());
        engine->Signals().Register<SignalSecondChance>(recorder);
        engine->Signals().Register<Lumenrun::SignalShowToast>(recorder);
    }
    // The bus was given references to a fixture member, so they are withdrawn here, while both the
    // recorder and the engine still exist.
    void TearDown() override {
        engine->Signals().Unregister<SignalSecondChance>(recorder);
        engine->Signals().Unregister<Lumenrun::SignalShowToast>(recorder);
    }
    void AddVideos() {
        auto& ads = engine->CreateGameObject("Ads").AddComponent<AdHelper>([this](const std::string&) {
            auto p = std::make_unique<VideoProvider>();
            // Taken before the move. Moving a unique_ptr hands over ownership without relocating
            // the object, so this pointer still refers to the provider the helper receives.
            provider = p.get();
            return std::unique_ptr<AdsProvider>(std::move(p));
        });
        ads.Initialize("key", nullptr);
    }
    Engine::GameObject& Object(const char* name, Engine::Transform* parent = nullptr) {
        auto& object = engine->CreateGameObject(name, parent);
        object.AddComponent<RectTransform>();
        return object;
    }
    Text& TextOn(const char* name, Engine::GameObject& parent) {
        return Object(name, &parent.transform()).AddComponent<Text>();
    }
    std::shared_ptr<Lumenrun::DataSave> Saved() {
        return Lumenrun::DataSaver::Instance().Load<Lumenrun::DataSave>(settings->PathSaves);
    }
    void Save(const std::shared_ptr<Lumenrun::DataSave>& save) {
        Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
    }

    // Wires the widgets before the first step, so the screen's first frame finds them set. That
    // step is spent before StartThinking is called and therefore doesn't count towards the 30
    // seconds.
    Lumenrun::UISecondChance& SecondChance() {
        auto& root = Object("SecondChance");
        auto& screen = root.AddComponent<Lumenrun::UISecondChance>();
        screen.TimerImage = &Object("Ring", &root.transform()).AddComponent<Engine::UI::Image>();
        screen.TextTimer = &TextOn("Timer", root);
        screen.ButtonCancel = &Object("Cancel", &root.transform());
        engine.Step();
        return screen;
    }
    // The root is hidden before the component is added, so the screen can't wake while its widget
    // pointers are still unset. Callers fill in the run and the save first and then call
    // SetActive(true), which makes the screen show them.
    UIFinishScreen& Finish() {
        auto& root = Object("FinishPanel");
        root.SetActive(false);
        auto& screen = root.AddComponent<UIFinishScreen>();
        screen.TextScore = &TextOn("Score", root);
        screen.TextOrbs = &TextOn("Orbs", root);
        screen.PanelDoubleOrbs = &Object("Double", &root.transform());
        screen.ButtonNext = &Object("Next", &root.transform());
        // Bound by reference so that the assignment writes into the screen's own array; a plain
        // auto would fill a copy and leave the array's pointers as they were.
        for (auto& star : screen.Stars) star = &Object("Star", &root.transform());
        return screen;
    }
    int LitStars(const UIFinishScreen& screen) {
        int lit = 0;
        for (auto* star : screen.Stars) lit += star->ActiveSelf() ? 1 : 0;
        return lit;
    }
};

TEST_F(Screens, CountdownShowsThirtyAtOnceCancelAtFifteenAndAQuestionMarkAtThirty) {
    auto& screen = SecondChance();
    screen.StartThinking();
    EXPECT_EQ(screen.TextTimer->GetText(), "30");
    EXPECT_FALSE(screen.ButtonCancel->ActiveSelf());
    EXPECT_FLOAT_EQ(screen.TimerImage->GetFillAmount(), 1.0f);
    // The text rounds the time left up: after 14.75 s, 15.25 s remain and it shows 16; after 29.75
    // s, the last 0.25 s still shows 1.
    engine.Step(59);  // 14.75 s
    EXPECT_FALSE(screen.ButtonCancel->ActiveSelf());
    EXPECT_EQ(screen.TextTimer->GetText(), "16");
    engine.Step(1);  // 15 s
    EXPECT_TRUE(screen.ButtonCancel->ActiveSelf());
    engine.Step(59);  // 29.75 s
    EXPECT_EQ(screen.TextTimer->GetText(), "1");
    EXPECT_FALSE(screen.Cooldown());
    engine.Step(1);  // 30 s
    EXPECT_EQ(screen.TextTimer->GetText(), "?");
    EXPECT_FLOAT_EQ(screen.TimerImage->GetFillAmount(), 0.0f);
    EXPECT_TRUE(screen.Cooldown());
    engine.Step(80);  // nothing more happens until a button is pressed
    EXPECT_EQ(screen.TextTimer->GetText(), "?");
    EXPECT_TRUE(recorder.codes.empty());

    // A new offer starts again from 30 with the cancel button hidden.
    screen.StartThinking();
    EXPECT_EQ(screen.TextTimer->GetText(), "30");
    EXPECT_FALSE(screen.ButtonCancel->ActiveSelf());
    // Eight steps are 2 s, so 28 proves the restarted countdown runs from the new offer and not
    // from the time already spent.
    engine.Step(8);
    EXPECT_EQ(screen.TextTimer->GetText(), "28");
}

TEST_F(Screens, OneAnswerPerOffer) {
    auto& screen = SecondChance();
    screen.StartThinking();
    // The first press settles the offer. The second cancel and the continue after it must add no
    // code, which is why the expected list holds a single entry.
    screen.OnClickCancel();
    screen.OnClickCancel();
    screen.OnClickContinue();
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{SignalSecondChance::CODE_CANCEL}));

    // Continue for a watched video; a second press while it plays starts none.
    AddVideos();
    engine.Step();
    recorder.codes.clear();
    screen.StartThinking();
    screen.OnClickContinue();
    screen.OnClickContinue();
    EXPECT_EQ(provider->rewardShows, 1);
    provider->Watch();
    screen.OnClickContinue();
    screen.OnClickCancel();
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{SignalSecondChance::CODE_CONTINUE}));

    // A video answer that comes after its offer was restarted continues nothing.
    recorder.codes.clear();
    screen.StartThinking();
    screen.OnClickContinue();
    // Restarting while the video is unfinished opens a new offer. The reward raised next belongs
    // to the earlier one, so it must not be taken as an answer to this one.
    screen.StartThinking();
    provider->Watch();
    EXPECT_TRUE(recorder.codes.empty());
}

TEST_F(Screens, ContinueWithoutAVideoToastsAndKeepsTheOfferOpen) {
    auto& screen = SecondChance();
    screen.StartThinking();
    // AddVideos isn't called in this test, so there is no provider to show a video. The press must
    // leave the offer unanswered, or the cancel further down would be ignored.
    screen.OnClickContinue();
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_EQ(recorder.toasts, (std::vector<std::string>{"Sorry, video isn't uploaded"}));
    EXPECT_FALSE(screen.Answered());
    screen.OnClickCancel();
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{SignalSecondChance::CODE_CANCEL}));
}

TEST_F(Screens, AVideoAnsweredAfterTheScreenIsGoneTouchesNothing) {
    AddVideos();
    engine.Step();
    auto& screen = SecondChance();
    screen.StartThinking();
    screen.OnClickContinue();
    // The provider lives on the separate Ads object, so it outlasts the screen and can still raise
    // its events. The step after this lets the destruction finish before the video is answered.
    engine->Destroy(screen.gameObject());
    engine.Step();
    provider->Watch();
    EXPECT_TRUE(recorder.codes.empty());
}

// Three songs: A (played), B priced in ADS, C priced in SCORE.
Lumenrun::ContentPack ThreeSongs() {
    return Lumenrun::ContentPack::LoadFromCSV(std::string(Lumenrun::ContentPack::kCsvHeader) +
                                              "\n"
                                              "\"x;A\",1,False,True,a,100,,SCORE,0,a,a,0,10\n"
                                              "\"x;B\",2,False,False,b,100,,ADS,1,b,b,0,10\n"
                                              "\"x;C\",3,False,False,c,100,,SCORE,1,c,c,0,10\n");
}

TEST(FinishScreenRules, NextSongAndOffersOverThreeSongs) {
    const Lumenrun::ContentPack content = ThreeSongs();
    // Reduces the tracks to their ids, so the expectations compare songs by name and not by
    // address.
    const auto ids = [](const std::vector<const Lumenrun::TrackData*>& songs) {
        std::vector<std::string> out;
        for (const auto* s : songs) out.push_back(s->SongId);
        return out;
    };
    Lumenrun::DataSave save;
    // Never passed: no next song, even with the following song opened; the offers stand.
    save.GetContentTrackSave("b").IsOpened = true;
    EXPECT_EQ(UIFinishScreen::NextSong(content, save, "a"), std::nullopt);
    save.GetContentTrackSave("b").IsOpened = false;
    EXPECT_EQ(ids(UIFinishScreen::Offers(content, save, "a")), (std::vector<std::string>{"b"}));
    // With a passed, c opens up as the SCORE song after it. The next song skips b, which is priced
    // in ADS and not yet opened, and lands on c, while both stand as offers.
    save.GetContentTrackSave("a").StarsCount = 2;
    EXPECT_EQ(UIFinishScreen::NextSong(content, save, "a"), std::optional<std::string>("c"));
    EXPECT_EQ(ids(UIFinishScreen::Offers(content, save, "a")), (std::vector<std::string>{"b", "c"}));
    // An opened ADS song is the next one.
    save.GetContentTrackSave("b").IsOpened = true;
    EXPECT_EQ(UIFinishScreen::NextSong(content, save, "a"), std::optional<std::string>("b"));
    // The last song, a song outside the catalogue and an own track have neither.
    for (const char* id : {"c", "gone", "user_0"}) {
        // Three stars rule out "never passed" as the reason for the empty results, leaving only
        // the song's place in the catalogue.
        save.GetContentTrackSave(id).StarsCount = 3;
        EXPECT_EQ(UIFinishScreen::NextSong(content, save, id), std::nullopt) << id;
        EXPECT_TRUE(UIFinishScreen::Offers(content, save, id).empty()) << id;
    }
    // A SCORE song waits for a passed SCORE song before it; an ORBS song for the orbs.
    const Lumenrun::ContentPack priced = Lumenrun::ContentPack::LoadFromCSV(
        std::string(Lumenrun::ContentPack::kCsvHeader) +
        "\n\"x;A\",1,False,True,a,100,,SCORE,0,a,a,0,10\n\"x;D\",2,False,False,d,100,,ORBS,50,d,d,0,10\n"
        "\"x;E\",3,False,False,e,100,,SCORE,1,e,e,0,10\n\"x;F\",4,False,False,f,100,,SCORE,1,f,f,0,10\n");
    Lumenrun::DataSave fresh;
    EXPECT_EQ(ids(UIFinishScreen::Offers(priced, fresh, "a")), (std::vector<std::string>{}));
    // Exactly the price of d is enough. The star on e, the nearest SCORE song before f, brings f
    // in even though a still has none; e itself is not offered.
    fresh.Orbs = 50;
    fresh.GetContentTrackSave("e").StarsCount = 1;
    EXPECT_EQ(ids(UIFinishScreen::Offers(priced, fresh, "a")), (std::vector<std::string>{"d", "f"}));
}

TEST_F(Screens, FinishShowsScoreStarsAndOrbsAndHidesNextWithoutOne) {
    struct Case {
        float position;
        int32_t orbs;
        int stars;
        const char* orbsText;
        bool doubling;
    };
    run->CompleteAudioLength = 300.0f;
    Lumenrun::Session::Instance().SelectedSongId = "first_light";  // never passed: no next song
    // Stars follow the share of the song played: 200 of 300 seconds lights two, the full 300
    // lights three. With no orbs collected there is nothing to double, so the panel stays hidden.
    for (const Case c : {Case{200.0f, 0, 2, "+0", false}, Case{300.0f, 7, 3, "+7", true}}) {
        run->CurrentPlaybackPosition = c.position;
        run->CollectedOrbsCount = c.orbs;
        run->Score = 420;
        auto& screen = Finish();
        screen.gameObject().SetActive(true);
        EXPECT_EQ(LitStars(screen), c.stars);
        EXPECT_EQ(screen.TextOrbs->GetText(), c.orbsText);
        EXPECT_EQ(screen.PanelDoubleOrbs->ActiveSelf(), c.doubling);
        EXPECT_EQ(screen.TextScore->GetText(), "420");
        EXPECT_FALSE(screen.ButtonNext->ActiveSelf());
        screen.OnClickNext();  // no next song: the press only logs
        EXPECT_EQ(Lumenrun::Session::Instance().Intent, nullptr);
        engine->Destroy(screen.gameObject());
        engine.Step();
    }
    // Passed: the catalogue's next song, and the button shows.
    auto save = std::make_shared<Lumenrun::DataSave>();
    save->GetContentTrackSave("first_light").StarsCount = 3;
    Save(save);
    auto& screen = Finish();
    screen.gameObject().SetActive(true);
    // An ASSERT, not an EXPECT, because the next line dereferences the optional and the test has
    // to stop if it is empty.
    ASSERT_TRUE(screen.NextSongId());
    EXPECT_EQ(*screen.NextSongId(), "neon_tide");
    EXPECT_TRUE(screen.ButtonNext->ActiveSelf());
    screen.OnClickNext();
    ASSERT_NE(Lumenrun::Session::Instance().Intent, nullptr);
    EXPECT_EQ(Lumenrun::Session::Instance().Intent->Action, "open_track");
    EXPECT_EQ(Lumenrun::Session::Instance().Intent->GetStringVal("song_id"), "neon_tide");
}

TEST_F(Screens, DoublingSevenOrbsAddsSevenOnceEvenWhenTheAnswerComesLate) {
    AddVideos();
    engine.Step();
    auto save = std::make_shared<Lumenrun::DataSave>();
    save->Orbs = 107;  // the run's 7 already credited
    Save(save);
    run->CollectedOrbsCount = 7;
    auto& screen = Finish();
    screen.gameObject().SetActive(true);
    EXPECT_EQ(screen.TextOrbs->GetText(), "+7");
    screen.OnClickDoubleOrbs();
    provider->Watch();
    // Only the run's 7 are added again: 107 + 7 = 114. Crediting the doubled total of 14 would
    // give 121.
    EXPECT_EQ(Saved()->Orbs, 114);
    EXPECT_EQ(screen.TextOrbs->GetText(), "+14");
    EXPECT_FALSE(screen.PanelDoubleOrbs->ActiveSelf());
    EXPECT_EQ(run->CollectedOrbsCount, 14);
    screen.OnClickDoubleOrbs();  // the offer is gone
    EXPECT_EQ(provider->rewardShows, 1);

    // The screen goes while the video plays: the orbs are still saved, once, with the amount offered.
    engine->Destroy(screen.gameObject());
    engine.Step();
    run->CollectedOrbsCount = 5;
    auto& next = Finish();
    next.gameObject().SetActive(true);
    next.OnClickDoubleOrbs();
    // Separates the amount offered from the amount at reward time: 114 + 5 = 119, whereas reading
    // the run late would give 213. The second Watch below would make it 124 if the reward were
    // paid twice.
    run->CollectedOrbsCount = 99;  // changed after the offer was taken
    engine->Destroy(next.gameObject());
    engine.Step();
    provider->Watch();
    provider->Watch();
    EXPECT_EQ(Saved()->Orbs, 119);
}

TEST_F(Screens, UnlockByVideoIsSavedBeforeTheMenuAndGoesNowhereOnceTheScreenIsGone) {
    AddVideos();
    // An empty scene is enough, since the test only checks that a load of this name is pending and
    // never steps the engine to carry it out.
    engine->Scenes().Register("MenuScene", [](Engine::Context&) {});
    engine.Step();
    Lumenrun::Session::Instance().SelectedSongId = "first_light";
    // The screen goes while the video plays: the unlock is saved, nothing navigates.
    auto& gone = Finish();
    gone.gameObject().SetActive(true);
    // Sent on the bus while the screen is shown, so it is the screen that takes up the request. It
    // is then destroyed before the reward arrives, which separates saving the unlock from
    // navigating.
    engine->Signals().Send(
        Lumenrun::SignalShowRewardedVideo{Lumenrun::RewardType::TRACK, "crystal_steps", 0});
    engine->Destroy(gone.gameObject());
    engine.Step();
    provider->Watch();
    EXPECT_TRUE(Saved()->GetContentTrackSave("crystal_steps").IsOpened);
    EXPECT_EQ(Lumenrun::Session::Instance().Intent, nullptr);
    EXPECT_FALSE(engine->Scenes().PendingScene().has_value());

    auto& screen = Finish();
    screen.gameObject().SetActive(true);
    engine->Signals().Send(Lumenrun::SignalShowRewardedVideo{Lumenrun::RewardType::TRACK, "neon_tide", 0});
    // Asking for the video must not open the song by itself; only the reward raised by Watch does.
    EXPECT_FALSE(Saved()->GetContentTrackSave("neon_tide").IsOpened);
    provider->Watch();
    // Saved before the menu scene is loaded (the load is still pending).
    EXPECT_TRUE(Saved()->GetContentTrackSave("neon_tide").IsOpened);
    ASSERT_NE(Lumenrun::Session::Instance().Intent, nullptr);
    EXPECT_EQ(Lumenrun::Session::Instance().Intent->GetStringVal("song_id"), "neon_tide");
    EXPECT_EQ(engine->Scenes().PendingScene(), std::optional<std::string>("MenuScene"));
}

}  // namespace
