// The developer console driven as a player would: injected key and text events through the event
// system, over a context with two scenes.
#include "app/DevConsole.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "platform/engine/Context.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/RenderQuality.hpp"
#include "platform/sdk/LocalHouseAdsPlugin.hpp"
#include "platform/ui/Graphic.hpp"
#include "services/GameInitialManager.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"
#include "support/FakeDevice.hpp"
#include "support/TempFolder.hpp"

namespace {

using Engine::InputEvent;
using Engine::Key;
using Glowdash::App::DevConsole;
using Glowdash::App::FrameRateMeter;

// Counts the keys the scene gets.
struct KeyCounter : Lumenrun::ReceiverComponentOf<Engine::KeyPressedSignal> {
    // Kept in order of arrival, so a test can compare the whole sequence and not just how many
    // keys came.
    std::vector<Key> keys;
    void HandleSignal(const Engine::KeyPressedSignal& s) override { keys.push_back(s.key); }
};

class DevConsoleTest : public ::testing::Test {
protected:
    // Each test calls this first, since context, console and events are null until then. The scene
    // pointer is set inside the Menu loader, which has run once ApplyPending returns. It belongs
    // to the Menu scene, so a test that loads Other must not use it afterwards.
    void Make(bool devMode) {
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.fixedFrameSeconds = 0.1;
        context = std::make_unique<Engine::Context>(options);
        context->Scenes().Register("Menu", [this](Engine::Context& ctx) {
            scene = &ctx.CreateGameObject("Menu").AddComponent<KeyCounter>();
        });
        context->Scenes().Register("Other", [](Engine::Context& ctx) { ctx.CreateGameObject("Other"); });
        context->LoadScene("Menu");
        context->Scenes().ApplyPending();
        console = &Glowdash::App::CreateDevConsole(*context, devMode);
        events = std::make_unique<Engine::EventSystem>(*context);
        context->Step();
    }
    // The event system was built over the context, so it is released first. The order is written
    // out here and does not rest on the order of the members.
    void TearDown() override {
        events.reset();
        context.reset();
    }
    // Down and up are delivered in the same frame, so no key is still held when the next press
    // starts.
    void Press(Key key) {
        events->Inject(InputEvent::Key(key, true));
        events->Inject(InputEvent::Key(key, false));
        Frame();
    }
    void Type(const std::string& text) {
        events->Inject(InputEvent::Text(text));
        Frame();
    }
    void Frame() {
        events->Dispatch();
        context->Step();
    }
    std::string LastOutput() const { return console->Output().empty() ? "" : console->Output().back(); }
    // The request is looked up with Find because it may not be registered yet; a missing one
    // counts as no request.
    bool TextRequested() const {
        const auto* r = context->Services().Find<Engine::TextInputRequest>();
        return r != nullptr && r->active;
    }

    // Declared before the context so that it is destroyed after it: the engine's data folder must
    // outlive the engine.
    TestSupport::TempFolder data;
    std::unique_ptr<Engine::Context> context;
    std::unique_ptr<Engine::EventSystem> events;
    DevConsole* console = nullptr;
    KeyCounter* scene = nullptr;
};

TEST_F(DevConsoleTest, OpensWithF1OrBackquoteAndTakesTheKeyboardWhileOpen) {
    Make(true);
    // The whole cycle runs once per toggle key, so the second round also shows that closing left
    // nothing behind that would spoil the next opening.
    for (Key toggle : {Key::F1, Key::Backquote}) {
        Press(toggle);
        ASSERT_TRUE(console->IsOpen());
        EXPECT_TRUE(TextRequested());
        scene->keys.clear();  // the scene saw the key that opened the console
        Type("hel`");         // a backquote typed with the toggle key is not text
        // The input is now "helpé". The last letter takes two bytes in UTF-8, so a Backspace that
        // removed a single byte would leave a broken character instead of "help".
        Type("pé");
        Press(Key::Backspace);  // one character, however many bytes
        EXPECT_EQ(console->Input(), "help");
        Press(Key::Space);  // typed keys reach the console only, never the scene
        EXPECT_TRUE(scene->keys.empty());
        Press(Key::Return);
        EXPECT_EQ(console->Input(), "");
        // A submitted line is echoed with "> " before its answer, so the echo is the last entry
        // but one and the answer the last.
        EXPECT_EQ(console->Output()[console->Output().size() - 2], "> help");
        EXPECT_NE(LastOutput().find("commands:"), std::string::npos);
        Press(toggle);
        EXPECT_FALSE(console->IsOpen());
        EXPECT_FALSE(TextRequested());
        Type("ignored");
        EXPECT_EQ(console->Input(), "");
    }
    scene->keys.clear();
    Press(Key::F1);
    Press(Key::Escape);
    EXPECT_FALSE(console->IsOpen());
    Press(Key::Space);  // closed: the scene has its keys again
    // F1 is in the list because the console was still closed when it arrived. Escape is not,
    // because the open console took it to close itself, and Space comes through again after that.
    EXPECT_EQ(scene->keys, (std::vector<Key>{Key::F1, Key::Space}));
}

TEST_F(DevConsoleTest, CommandsAnswerAndChangeWhatTheyName) {
    Make(true);
    struct Case {
        const char* line;
        const char* answer;
    };
    // The order matters: the checks after the loop read what "quality low" and "fps" left behind,
    // and "scene Other" comes last because it replaces the Menu scene. The refused lines show that
    // a bad argument gets an answer of its own, while an unknown word gets the general one.
    const Case cases[] = {
        {"scene Nowhere", "no scene named 'Nowhere'"},
        {"quality ultra", "quality needs low, medium or high"},
        {"quality low", "quality low: particles x0.25, glows off, equalizer bars 1 in 4, render scale 0.50"},
        {"fps", "frame rate shown"},
        {"ads rewarded", "ads: no ad mediator in this run"},
        {"crosspromo rewarded", "crosspromo: no cross promotion in this run"},
        {"crosspromo banner", "unknown command 'crosspromo banner' (help lists the commands)"},
        {"jump 3", "unknown command 'jump 3' (help lists the commands)"},
        {"scene Other", "loading scene Other"},
    };
    Press(Key::F1);
    for (const Case& c : cases) {
        Type(c.line);
        Press(Key::Return);
        EXPECT_EQ(LastOutput(), c.answer) << c.line;
    }
    // No extra frame is run before this check, so the load has to take effect within the frame of
    // the last Return press.
    EXPECT_EQ(context->ActiveSceneName(), "Other");
    EXPECT_TRUE(console->IsOpen());  // kept across the load
    EXPECT_TRUE(console->FpsShown());
    const auto& quality = context->Services().Get<Engine::RenderQuality>();
    // The same numbers as in the printed answer, read from the service this time, so the command
    // must change the settings and not just report them.
    EXPECT_EQ(quality.ParticleRateScale, 0.25f);
    EXPECT_FALSE(quality.Glows);
    EXPECT_EQ(quality.EqualizerBarStep, 4);
    EXPECT_EQ(quality.RenderScale, 0.5f);
    EXPECT_EQ(console->Output().size(), DevConsole::OutputLines);
}

TEST_F(DevConsoleTest, HiddenWithoutDevModeButShownByTheStartUpManager) {
    Make(false);
    Press(Key::F1);
    Press(Key::Backquote);
    Press(Key::F3);
    EXPECT_FALSE(console->IsOpen());
    EXPECT_FALSE(console->FpsShown());
    // Without dev mode the keys are not merely ignored by the console, they must also pass on to
    // the scene in full.
    EXPECT_EQ(scene->keys, (std::vector<Key>{Key::F1, Key::Backquote, Key::F3}));

    auto& manager = context->CreateGameObject("Manager").AddComponent<Lumenrun::GameInitialManager>();
    // Hands the console's object to the manager, so ShowGM can open it although the toggle keys
    // are off.
    manager.gmCommand = console->Console;
    Frame();
    manager.ShowGM(true);
    Frame();
    EXPECT_TRUE(console->IsOpen());
    EXPECT_TRUE(TextRequested());
    manager.ShowGM(false);
    Frame();
    EXPECT_FALSE(TextRequested());
}

TEST_F(DevConsoleTest, CrossPromoActivatesAndReportsTheAnswers) {
    Make(true);
    Engine::Sdk::LocalNativeBridge bridge(context->MainThread());
    Engine::Sdk::LocalHouseAdsPlugin plugin(bridge);
    TestSupport::FakeDevice device(context->MainThread());
    auto& promotion = context->CreateGameObject("CrossPromotion");
    promotion.AddComponent<Kelmora::CrossPromotion::InHouseCrossPromotionHelper>(bridge, device)
        .androidSecretKey = "key";
    Frame();
    console->Run("crosspromo rewarded");  // before activation: the plugin is not initialised
    // The answer does not come back within Run itself, so a few frames are given for it to arrive
    // before the output is read.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(LastOutput(), "crosspromo rewarded video: not shown");
    console->Run("crosspromo init");
    EXPECT_EQ(LastOutput(), "crosspromo: activation requested");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(plugin.CallsOf("ActiveOrvik").size(), 1u);
    console->Run("crosspromo interstitial");
    EXPECT_EQ(LastOutput(), "crosspromo: interstitial requested");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(LastOutput(), "crosspromo interstitial: shown");
    // The bridge, plugin and device are locals of this test and are gone before TearDown releases
    // the context, so the helper that was given references to them cannot be left for TearDown to
    // destroy.
    context->Objects().DestroyAll();  // the helper goes before the bridge
}

TEST_F(DevConsoleTest, F3ShowsTheFrameRate) {
    Make(true);
    Press(Key::F3);
    // The rate is renewed once per half second, and six frames of 0.1 s make 0.6 s, enough to
    // close a window. Every frame takes the same time, so the average and the 1% low both read
    // 10.0.
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_TRUE(console->TextFps->gameObject().ActiveInHierarchy());
    EXPECT_EQ(console->TextFps->GetText(), "FPS 10.0  1% low 10.0");  // frames of 0.1 s
    Press(Key::F3);
    EXPECT_FALSE(console->TextFps->gameObject().ActiveInHierarchy());
}

TEST(FrameRateMeter, AveragesEachHalfSecondOfRealTime) {
    struct Case {
        std::vector<double> frames;
        double fps;
    };
    // The rate is the counted frames divided by their total time, taken when that time reaches
    // half a second. For 0.4, 0, -1 and 0.2 only two frames count, giving 2 / 0.6. In the last
    // case five frames of 0.1 s close a window at 10, and the 0.04 s after it are too short to
    // replace that value.
    const Case cases[] = {
        {{}, 0},
        {{0.1, 0.1, 0.1, 0.1}, 0},                    // the window is not over yet
        {std::vector<double>(30, 1.0 / 60), 60},      // 30 frames of 1/60 s
        {{0.25, 0.25}, 4},                            // exactly half a second
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 10},    // the window closes after five frames
        {{0.4, 0.0, -1.0, 0.2}, 2.0 / 0.6},           // zero and negative frames are not counted
        {{2.0}, 0.5},                                 // a long stall
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.02, 0.02}, 10},  // the rate holds until the next window ends
    };
    for (const Case& c : cases) {
        FrameRateMeter meter;
        for (double dt : c.frames) meter.Tick(dt);
        EXPECT_NEAR(meter.Fps(), c.fps, 1e-9) << c.frames.size() << " frames";
    }
}

TEST(FrameRateMeter, OnePercentLowIsTheRateOfTheSlowestHundredthOfRecentFrames) {
    struct Case {
        const char* what;
        std::vector<double> frames;
        double low;
    };
    std::vector<double> steady(500, 0.01);
    std::vector<double> hitches(1000, 0.01);
    // Ten frames are exactly a hundredth of 1000, so the low is 1 / 0.05 = 20. The first hitch is
    // at index 0, so the meter has to keep the full 1000 frames for all ten to count.
    for (int i = 0; i < 10; ++i) hitches[static_cast<std::size_t>(i) * 100] = 0.05;  // ten of 1000 slow
    std::vector<double> forgotten(1500, 0.01);
    forgotten[0] = 1.0;  // older than the last 1000 frames
    // A hundredth of three frames is less than one frame, so the slowest single frame decides: 1 /
    // 0.04 = 25.
    std::vector<double> fewFrames = {0.01, 0.02, 0.04};
    const Case cases[] = {
        {"no frames", {}, 0},
        {"steady 100 fps", steady, 100},
        {"ten hitches in 1000 frames", hitches, 20},
        {"a stall 1500 frames ago", forgotten, 100},
        {"under 100 frames: the slowest one", fewFrames, 25},
    };
    for (const Case& c : cases) {
        FrameRateMeter meter;
        for (double dt : c.frames) meter.Tick(dt);
        EXPECT_NEAR(meter.OnePercentLow(), c.low, 1e-6) << c.what;
    }
}

}  // namespace
