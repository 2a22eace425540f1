// The play scene's HUD components on their own: a headless engine, small widget trees built in the
// test, the run record in the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/Localization.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "presentation/MotivationController.hpp"
#include "presentation/ShareText.hpp"
#include "presentation/UIController.hpp"
#include "presentation/UILevelProgress.hpp"
#include "presentation/UIScorePanel.hpp"
#include "presentation/UISecondChance.hpp"
#include "presentation/UIToast.hpp"
#include "support/Headless.hpp"

namespace {

using Engine::UI::RectTransform;
using Engine::UI::Text;
using Lumenrun::DataGameSession;

// A quarter second is exact in binary, so frames add up to the tween times without rounding: four
// steps are exactly 1 s.
constexpr double kFrame = 0.25;

// Each test gets a fresh engine and run record. It builds its widgets inactive, sets their fields,
// wakes them with Show(), then changes the record, sends signals and reads the widgets. Fields set
// after Show() would come too late for the waking code.
struct Hud : ::testing::Test {
    TestSupport::HeadlessEngine engine{kFrame};
    std::shared_ptr<DataGameSession> run = std::make_shared<DataGameSession>();
    std::vector<Engine::GameObject*> hidden;

    void SetUp() override { Common::InstanceBox::Add(run); }

    // An inactive object: its components wake when Show() makes it active.
    Engine::GameObject& Object(const char* name, Engine::Transform* parent = nullptr) {
        auto& object = engine->CreateGameObject(name, parent);
        object.AddComponent<RectTransform>();
        // Only roots are deactivated. A child keeps its own active flag and is held back by its
        // inactive root, so it wakes together with it.
        if (parent == nullptr) {
            object.SetActive(false);
            hidden.push_back(&object);
        }
        return object;
    }
    Text& TextOn(const char* name, Engine::GameObject& parent) {
        return Object(name, &parent.transform()).AddComponent<Text>();
    }
    void Show() {
        for (auto* object : hidden) object->SetActive(true);
        engine.Step();
    }
    // Handlers run during the send, so tests check texts and panels right after it and step the
    // engine for tweens.
    void Send(const auto& signal) { engine->Signals().Send(signal); }
};

TEST_F(Hud, ScoreAndMultiplierTextsAndTheirPulses) {
    auto& root = Object("ScorePanel");
    auto& panel = root.AddComponent<Lumenrun::UIScorePanel>();
    panel.TextScore = &TextOn("Score", root);
    panel.TextMultiplier = &TextOn("Multiplier", root);
    panel.TextScore->SetText("stale");
    Show();
    EXPECT_EQ(panel.TextScore->GetText(), "");  // emptied when it woke

    struct Case {
        int32_t multiplier;
        const char* text;
        bool pulses;
    };
    // A multiplier of 1 empties the text and starts no pulse. It stands between the other two, so
    // the label has to be cleared and then filled again.
    for (const Case c : {Case{2, "x2", true}, Case{1, "", false}, Case{12, "x12", true}}) {
        SCOPED_TRACE(c.multiplier);
        panel.UpdateMultiplier(c.multiplier);
        EXPECT_EQ(panel.TextMultiplier->GetText(), c.text);
        engine.Step(2);  // half way up (0.5 s of the 1 s pulse)
        const float peak = panel.TextMultiplier->transform().LocalScale().x;
        EXPECT_EQ(peak > 1.4f, c.pulses) << peak;
        engine.Step(3);
        EXPECT_FLOAT_EQ(panel.TextMultiplier->transform().LocalScale().x, 1.0f);
    }
    panel.UpdateScore(1234567);
    EXPECT_EQ(panel.TextScore->GetText(), "1234567");
    // A second pulse during the first leaves the first running: both end at rest.
    engine.Step(1);
    // The second pulse starts 0.25 s into the first. One frame later they are at 0.25 s and 0.5 s;
    // eight more frames end both, and the scale must be back at 1 with nothing left over from the
    // overlap.
    panel.UpdateScore(1234577);
    engine.Step(1);
    EXPECT_GT(panel.TextScore->transform().LocalScale().x, 1.05f);
    engine.Step(8);
    EXPECT_FLOAT_EQ(panel.TextScore->transform().LocalScale().x, 1.0f);
}

TEST_F(Hud, LevelProgressLightsStarsAtThirdsAndGoesEndlessPastTheSong) {
    auto& root = Object("ProgressPanel");
    auto& progress = root.AddComponent<Lumenrun::UILevelProgress>();
    auto& bar = Object("Bar", &root.transform());
    // The bar is as wide as the song is long, 300, so the marker's x equals the playback position
    // while it is within the song.
    bar.GetComponent<RectTransform>()->SizeDelta = {300, 10};
    auto& indicator = bar.AddComponent<Lumenrun::ProgressBarIndicator>();
    auto& marker = *Object("Marker", &bar.transform()).GetComponent<RectTransform>();
    marker.AnchoredPosition = {0, 7};
    indicator.ProgressIndicator = &marker;
    progress.ProgressBar = &indicator;
    for (auto& star : progress.ActiveStars) star = &Object("Star", &root.transform());
    progress.EndlessModeMessage = &Object("Endless", &root.transform());
    run->CompleteAudioLength = 300.0f;
    Show();
    EXPECT_FALSE(progress.ActiveStars[0]->ActiveSelf());

    struct Case {
        float position;
        int lit;
        float markerX;
        bool endless;
    };
    // 100 units are exactly a third in single precision; just below it is not.
    const Case cases[] = {
        {std::nextafter(100.0f, 0.0f), 0, 100.0f, false},
        {100.0f, 1, 100.0f, false},
        {200.0f, 2, 200.0f, false},
        {300.0f, 3, 300.0f, false},
        {309.0f, 3, 300.0f, false},
        {310.0f, 3, 300.0f, true},
        {-5.0f, 0, 0.0f, false},  // back before the start (a second chance): the bar again
    };
    // The cases run in order on one panel, so each starts from the state the one before it left.
    // The marker stops at the bar's end, and the endless message replaces the bar 10 past the
    // length: 309 still shows the bar, 310 does not. The last case leaves endless mode for a
    // position below 0, so the bar returns, the stars go out and the marker is held at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The position goes into the run record before the signal is sent, because the handler
        // takes it from there; the signal carries 0 in all these cases.
        run->CurrentPlaybackPosition = c.position;
        Send(Lumenrun::SignalLevelProgression{0.0f});
        int lit = 0;
        for (auto* star : progress.ActiveStars) lit += star->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(lit, c.lit);  // past the song the stars keep their state
        EXPECT_NEAR(marker.AnchoredPosition.x, c.markerX, 0.01f);
        EXPECT_FLOAT_EQ(marker.AnchoredPosition.y, 7.0f);
        EXPECT_EQ(bar.ActiveSelf(), !c.endless);
        EXPECT_EQ(progress.EndlessModeMessage->ActiveSelf(), c.endless);
    }
}

// The interface-3 label: the start of a run reads 0 %, not "COMPLETED".
TEST_F(Hud, InterfaceThreeLabelAndFill) {
    struct Case {
        float position, length;
        const char* label;
    };
    const Case cases[] = {
        {0.0f, 200.0f, "0% COMPLETED"},     {1.0f, 200.0f, "0% COMPLETED"},
        {85.8f, 200.0f, "42% COMPLETED"},   {199.8f, 200.0f, "99% COMPLETED"},
        {200.0f, 200.0f, "100% COMPLETED"}, {209.9f, 200.0f, "100% COMPLETED"},
        {210.0f, 200.0f, "COMPLETED"},      {0.0f, 0.0f, "0% COMPLETED"},
    };
    // Percentages are cut, not rounded: 85.8 of 200 is 42.9 % and reads 42, 199.8 is 99.9 % and
    // reads 99. After the end the label stays at 100 until 10 past the length, where the number is
    // dropped. A length of 0 reads as 0 %, with no division by zero showing through.
    for (const Case& c : cases)
        EXPECT_EQ(Lumenrun::UILevelProgressUI3::LabelFor(c.position, c.length), c.label) << c.position;

    auto& root = Object("ProgressPanel");
    auto& progress = root.AddComponent<Lumenrun::UILevelProgressUI3>();
    progress.PercentsLabel = &TextOn("Percents", root);
    auto& fill = *Object("Fill", &root.transform()).GetComponent<RectTransform>();
    fill.SizeDelta = {0, 12};
    progress.FillRect = &fill;
    run->CompleteAudioLength = 200.0f;
    Show();
    EXPECT_EQ(progress.PercentsLabel->GetText(), "0% COMPLETED");
    run->CurrentPlaybackPosition = 100.0f;
    Send(Lumenrun::SignalLevelProgression{0.0f});
    EXPECT_FLOAT_EQ(fill.SizeDelta.x, 775.0f / 2);
    EXPECT_FLOAT_EQ(fill.SizeDelta.y, 12.0f);
    // The record still says 100 of 200, which is half the bar, so the full width and the label
    // here come from the signal's own value of 100.
    Send(Lumenrun::SignalLevelProgression{100.0f});  // the level is finished
    EXPECT_EQ(progress.PercentsLabel->GetText(), "COMPLETED");
    EXPECT_FLOAT_EQ(fill.SizeDelta.x, 775.0f);
}

TEST_F(Hud, MotivationTextsFollowTheStreakAndItsPeriod) {
    auto& root = Object("Motivation");
    auto& motivation = root.AddComponent<Lumenrun::MotivationController>();
    Text& text = TextOn("Text", root);
    motivation.MotivationStringsText = &text;
    motivation.MotivationStrings = {"zero", "one", "two", "three", "four"};
    motivation.MotivationStringsDuration = 10.0f;  // texts stay while the test looks
    Show();
    std::vector<std::string> shown;
    // Sends one line and notes the text if it changed to something non-empty, so clearing the text
    // or leaving it as it was adds nothing to the list.
    const auto perfect = [&](bool isPerfect) {
        const std::string before = text.GetText();
        Send(Lumenrun::SignalPerfectLine{isPerfect, 1});
        if (text.GetText() != before && !text.GetText().empty()) shown.push_back(text.GetText());
    };
    // Five perfect lines are enough for the first text and ten for the second. Index 0, "zero", is
    // skipped, and once "four" has been shown the rest of the streak brings nothing new: the list
    // does not start over.
    for (int i = 0; i < 25; ++i) perfect(true);
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "three", "four"}));
    perfect(false);
    shown.clear();
    for (int i = 0; i < 5; ++i) perfect(true);
    EXPECT_EQ(shown, (std::vector<std::string>{"one"}));

    // A new text is not emptied by the end of the one before it.
    motivation.MotivationStringsDuration = 1.0f;
    perfect(false);
    for (int i = 0; i < 5; ++i) perfect(true);
    engine.Step(2);  // half way through "one"
    for (int i = 0; i < 5; ++i) perfect(true);
    EXPECT_EQ(text.GetText(), "two");
    // "one" began 1.25 s ago and its 1 s is over, while "two" is at 0.75 s. Two more frames take
    // "two" to 1.25 s, and then the text is empty.
    engine.Step(3);  // past the end of "one"'s tweens, before the end of "two"'s
    EXPECT_EQ(text.GetText(), "two");
    engine.Step(2);
    EXPECT_EQ(text.GetText(), "");
}

TEST_F(Hud, MotivationPeriodZeroIsLoggedAndCountsAsOne) {
    Engine::LogCapture log(true);
    auto& root = Object("Motivation");
    auto& motivation = root.AddComponent<Lumenrun::MotivationController>();
    motivation.MotivationStringsText = &TextOn("Text", root);
    motivation.MotivationStrings = {"zero", "one", "two"};
    motivation.Period = 0;
    Show();
    // The error comes when the component wakes, so the log capture has to exist before Show().
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Period 0 is below 1"));
    Send(Lumenrun::SignalPerfectLine{true, 1});
    EXPECT_EQ(motivation.MotivationStringsText->GetText(), "one");
    Send(Lumenrun::SignalPerfectLine{true, 1});
    EXPECT_EQ(motivation.MotivationStringsText->GetText(), "two");
}

TEST_F(Hud, OneToastAtATimeSlidesInAndOut) {
    Engine::LogCapture log(true);
    auto& root = Object("Toast");
    auto& toast = root.AddComponent<Lumenrun::UIToast>();
    toast.MessageText = &TextOn("Message", root);
    toast.XMove = 800.0f;
    Show();
    auto& rect = *root.GetComponent<RectTransform>();
    Send(Lumenrun::SignalShowToast("first"));
    Send(Lumenrun::SignalShowToast("second"));  // the same frame: dropped
    EXPECT_EQ(toast.MessageText->GetText(), "first");
    // The dropped toast is logged as well, so there are two entries for one text shown.
    const auto texts = log.Texts(Engine::LogLevel::Info);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "SignalShowToast"), 2);
    engine.Step(3);  // 0.75 s: in place
    EXPECT_FLOAT_EQ(rect.AnchoredPosition.x, 800.0f);
    Send(Lumenrun::SignalShowToast("third"));  // still busy
    EXPECT_EQ(toast.MessageText->GetText(), "first");
    // Slide-in, wait and slide-out take 3.5 s, or 14 frames. With the 3 frames before, 15 have
    // run, so the toast is back at x 0 and free for the next message.
    engine.Step(12);  // 0.5 + 2.5 + 0.5 s have passed
    EXPECT_FLOAT_EQ(rect.AnchoredPosition.x, 0.0f);
    EXPECT_FALSE(toast.IsBusy());
    Send(Lumenrun::SignalShowToast("fourth"));
    EXPECT_EQ(toast.MessageText->GetText(), "fourth");
}

TEST_F(Hud, TheBuiltToastWaitsOffTheLeftEdgeAndSlidesToTheMiddleAtAnyWidth) {
    // The menu's canvas: 720 units high, the width follows the window.
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 600}, std::pair{3840, 1600}}) {
        // With MatchWidthOrHeight at 1 the scale is height / 720, so the canvas width differs per
        // window: 1280 units, 800 / (600 / 720) = 960, and 3840 / (1600 / 720) = 1728. One fixed
        // slide distance could not reach the middle of all three.
        TestSupport::HeadlessEngine e{kFrame};
        e->GetScreen().SetSize(w, h);
        auto& canvasObject = e->CreateGameObject("Canvas");
        auto& canvas = canvasObject.AddComponent<Engine::UI::Canvas>();
        canvas.ReferenceResolution = {1280, 720};
        canvas.MatchWidthOrHeight = 1;
        canvasObject.AddComponent<RectTransform>();
        Lumenrun::UIToast& toast = Lumenrun::BuildToast(*e, canvasObject.transform(), nullptr, false, 60);
        e.Step();
        const auto* rect = toast.GetComponent<RectTransform>();
        EXPECT_LE(rect->ScreenRect().XMax(), 0.5f) << w;
        e->Signals().Send(Lumenrun::SignalShowToast("Not enough ORBS"));
        e.Step(3);
        const Engine::UI::Rect shown = rect->ScreenRect();
        EXPECT_NEAR(shown.x + shown.width / 2, static_cast<float>(w) / 2, 0.5f) << w;
        // y counts up from the bottom, and the toast's centre lies 60 units below the top: at 600
        // pixels that is 600 * (1 - 60 / 720) = 550.
        EXPECT_NEAR(shown.y + shown.height / 2, static_cast<float>(h) * (1 - 60.0f / 720), 0.5f) << w;
        EXPECT_EQ(toast.MessageText->GetText(), "Not enough ORBS");
        e.Step(12);
        EXPECT_LE(rect->ScreenRect().XMax(), 0.5f) << w;
        EXPECT_FALSE(toast.IsBusy());
    }
}

TEST_F(Hud, ControllerSwitchesThePanelsAndALateFadeOutKeepsTheNextDimming) {
    auto& root = Object("HUD");
    auto& ui = root.AddComponent<Lumenrun::UIController>();
    auto& fade = Object("Fade", &root.transform()).AddComponent<Engine::UI::Image>();
    fade.color.a = 0.0f;
    ui.FadeScreen = &fade;
    ui.LoadingScreen = &Object("Loading", &root.transform());
    ui.FinishPanel = &Object("Finish", &root.transform());
    ui.OrbsPanel = &Object("Orbs", &root.transform());
    ui.TextBallsCounter = &TextOn("Counter", *ui.OrbsPanel);
    ui.ProgressPanel = &Object("Progress", &root.transform());
    auto& score = Object("Score", &root.transform()).AddComponent<Lumenrun::UIScorePanel>();
    score.TextScore = &TextOn("Text", score.gameObject());
    score.TextMultiplier = &TextOn("Multiplier", score.gameObject());
    ui.ScorePanel = &score;
    auto& chance = Object("SecondChance", &root.transform());
    // Children stay active by default, so without this line Show() would wake the second-chance
    // screen with the rest.
    chance.SetActive(false);
    ui.SecondChanceScreen = &chance.AddComponent<Lumenrun::UISecondChance>();
    Show();
    EXPECT_TRUE(ui.LoadingScreen->ActiveSelf());
    EXPECT_FALSE(ui.FinishPanel->ActiveSelf());
    EXPECT_FALSE(fade.gameObject().ActiveSelf());
    Send(Lumenrun::SignalTrackLoaded{});
    EXPECT_FALSE(ui.LoadingScreen->ActiveSelf());

    run->Score = 40;
    run->Multiplier = 3;
    // The flag says whether the multiplier changed. With false the score is updated, but the 3 in
    // the record is not shown yet.
    Send(Lumenrun::SignalAddScore{false});
    EXPECT_EQ(score.TextScore->GetText(), "40");
    EXPECT_EQ(score.TextMultiplier->GetText(), "");  // the multiplier did not change
    Send(Lumenrun::SignalAddScore{true});
    EXPECT_EQ(score.TextMultiplier->GetText(), "x3");
    run->CollectedOrbsCount = 4;
    Send(Lumenrun::SignalCollectable{});
    EXPECT_EQ(ui.TextBallsCounter->GetText(), "4");

    Send(Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_ASK));
    EXPECT_TRUE(chance.ActiveSelf());
    EXPECT_FALSE(ui.OrbsPanel->ActiveSelf());
    EXPECT_FALSE(ui.ProgressPanel->ActiveSelf());
    EXPECT_FALSE(score.gameObject().ActiveSelf());
    engine.Step(4);
    EXPECT_FLOAT_EQ(fade.color.a, ui.FadeValue);
    Send(Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_CONTINUE));
    EXPECT_FALSE(chance.ActiveSelf());
    EXPECT_TRUE(ui.OrbsPanel->ActiveSelf() && ui.ProgressPanel->ActiveSelf() &&
                score.gameObject().ActiveSelf());
    // The next fall comes before the fade-out is over: its dimming stays.
    engine.Step(1);
    // The new fall comes one frame into the fade-out. Six frames, 1.5 s, then carry that fade-out
    // past its end; if its ending still took effect, it would switch the fade object off or clear
    // the alpha under the new dimming.
    Send(Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_ASK));
    engine.Step(6);
    EXPECT_TRUE(fade.gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(fade.color.a, ui.FadeValue);
    Send(Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_CANCEL));
    EXPECT_FALSE(chance.ActiveSelf());
    EXPECT_TRUE(score.gameObject().ActiveSelf());
    Send(Lumenrun::SignalGame{Lumenrun::GameState::GAMEOVER});
    EXPECT_TRUE(ui.FinishPanel->ActiveSelf());
    EXPECT_EQ(score.TextScore->GetText(), "");
    EXPECT_FALSE(ui.OrbsPanel->ActiveSelf());
    // A second later the dimming is still there, so a fade-out begun by the cancel just before
    // does not take it away from the finish panel.
    engine.Step(4);
    EXPECT_TRUE(fade.gameObject().ActiveSelf());
}

TEST_F(Hud, MenuGoesToTheContentToolInItsBuildAndRestartReloadsThePlayScene) {
    auto settings = Lumenrun::SettingsAssets::LoadGameSettings(
        [this](const std::string& path) { return engine->Assets().LoadText(path); });
    Common::InstanceBox::Add(settings);
    const auto scenes = Lumenrun::Session::Instance().ScenesMap();
    ASSERT_NE(scenes, nullptr);
    // The scenes get empty builders, since the test looks at which scene is asked for and not at
    // what it contains.
    for (const std::string& name : {scenes->GameScene, scenes->MenuScene, scenes->ContentToolScene})
        engine->Scenes().Register(name, [](Engine::Context&) {});
    engine->LoadScene(scenes->GameScene);
    engine->Scenes().ApplyPending();
    struct Case {
        bool contentTool;
        bool restart;
        std::string scene;
    };
    // In the content tool build the menu button leads to the content tool scene, while restart
    // still reloads the play scene; outside that build the menu button leads to the menu.
    for (const Case& c : {Case{true, true, scenes->GameScene}, Case{true, false, scenes->ContentToolScene},
                          Case{false, false, scenes->MenuScene}}) {
        settings->IsContentTool = c.contentTool;
        auto& ui = engine->CreateGameObject("HUD").AddComponent<Lumenrun::UIController>();
        engine.Step();
        if (c.restart)
            ui.OnClickRestart();
        else
            ui.OnClickMenu();
        // A click only queues the scene, so the name is read before ApplyPending carries the
        // change out. Afterwards the play scene is loaded again, which gives the next case the
        // same start.
        EXPECT_EQ(engine->Scenes().PendingScene(), std::optional<std::string>(c.scene));
        engine->Destroy(ui.gameObject());
        engine->Scenes().ApplyPending();
        engine->LoadScene(scenes->GameScene);
        engine->Scenes().ApplyPending();
    }
}

TEST(ShareText, FormatsTheScoreAndSongAndNeverThrows) {
    Engine::Sdk::Localization table;
    ASSERT_TRUE(table.LoadFromCsv("key,English\nkey_sharing_text_android,\"I scored {0} on {1}!\"\n"));
    table.SetLanguage("English");
    // The semicolon between the two parts of the song name becomes " - ", and the link follows on
    // a line of its own. With an empty link the line break is left out too.
    EXPECT_EQ(Lumenrun::ShareText(&table, 1234, "Glow Dash;First Light", "https://store.example/app"),
              "I scored 1234 on Glow Dash - First Light!\nhttps://store.example/app");
    EXPECT_EQ(Lumenrun::ShareText(&table, 7, "Plain", ""), "I scored 7 on Plain!");
    // Without a table, or with a broken entry, the text still comes.
    EXPECT_EQ(Lumenrun::ShareText(nullptr, 5, "Song", ""), "I scored 5 on Song!");
    Engine::Sdk::Localization broken;
    ASSERT_TRUE(broken.LoadFromCsv("key,English\nkey_sharing_text_android,\"{0} {1} {2} {\"\n"));
    broken.SetLanguage("English");
    // Only {0} and {1} are filled in. The unknown {2} and the unclosed brace stay in the text as
    // they are, where a strict formatter would throw.
    EXPECT_EQ(Lumenrun::ShareText(&broken, 5, "Song", ""), "5 Song {2} {");
}

}  // namespace
