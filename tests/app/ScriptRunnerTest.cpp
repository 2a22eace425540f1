// Scripted interface runs over a small two-scene set-up: a menu with a button that opens a panel
// and a button that loads a second scene.
#include "app/ScriptRunner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/DevConsole.hpp"
#include "app/Widgets.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileDroppedSignal.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"

namespace {

using Glowdash::App::ParseScript;
using Glowdash::App::ScriptError;
using Glowdash::App::ScriptRunner;

// A component counting pointer travel, to see drags arrive.
struct DragPad : Engine::Component, Engine::IDragHandler, Engine::IPointerDownHandler {
    // Sums the signed x movement of the drag events, so movement to the left would subtract. The
    // scaling test reads it in real screen pixels, not in the reference pixels that a script uses.
    float travel = 0;
    int downs = 0;
    void OnPointerDown(Engine::PointerEventData&) override { ++downs; }
    void OnDrag(Engine::PointerEventData& e) override { travel += e.delta.x; }
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    // Some tests call this again to start over. The new context replaces the old one and loads a
    // new menu, which points panel and dragPad at the new objects. The data folder, printed and
    // shots carry over, and a changed screen size has to be set again.
    void SetUp() override {
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.fixedFrameSeconds = 0.1;
        options.seed = 1;
        context = std::make_unique<Engine::Context>(options);
        context->Scenes().Register("Menu", [this](Engine::Context& ctx) { BuildMenu(ctx); });
        context->Scenes().Register("Game", [](Engine::Context& ctx) { ctx.CreateGameObject("GameRoot"); });
        // ApplyPending carries out the requested load here, so the menu is already built when the
        // test body starts instead of appearing in the first Step.
        context->LoadScene("Menu");
        context->Scenes().ApplyPending();
    }

    // Positions are offsets from the canvas centre with y pointing up, while script coordinates
    // count from the top left of the 1280x720 reference screen. The pad at y -200 thus has its
    // centre at script y 360 + 200 = 560 and, being 200 high, spans 460 to 660, which is where the
    // tap and drag test aims.
    void BuildMenu(Engine::Context& ctx) {
        using namespace Engine::UI;
        auto& canvasObject = ctx.CreateGameObject("Canvas");
        canvasObject.AddComponent<Canvas>().ReferenceResolution = {1280, 720};
        canvasObject.AddComponent<RectTransform>();
        Engine::Transform& c = canvasObject.transform();
        auto& pad = Glowdash::App::Widget(ctx, "Pad", c, {0.5f, 0.5f}, {0, -200}, {1280, 200});
        pad.gameObject().AddComponent<Image>();
        dragPad = &pad.gameObject().AddComponent<DragPad>();

        auto& open = Glowdash::App::Widget(ctx, "Open", c, {0.5f, 0.5f}, {-200, 100}, {200, 80});
        // The listener captures this and reads panel only when it is clicked. That is why it can
        // be attached before panel is created further down.
        open.gameObject().AddComponent<Button>().onClick.AddListener([this] { panel->SetActive(true); });
        open.gameObject().AddComponent<Image>();
        auto& play = Glowdash::App::Widget(ctx, "Play", c, {0.5f, 0.5f}, {200, 100}, {200, 80});
        play.gameObject().AddComponent<Button>().onClick.AddListener([&ctx] { ctx.LoadScene("Game"); });
        play.gameObject().AddComponent<Image>();
        auto& locked = Glowdash::App::Widget(ctx, "Locked", c, {0.5f, 0.5f}, {0, 250}, {200, 80});
        // This button gives scripts something that exists but must be refused: a click on it
        // fails, and the state output leaves it out.
        locked.gameObject().AddComponent<Button>().SetInteractable(false);

        // Created last and stretched over the whole canvas, the panel covers the other buttons
        // once it is active. The case that expects a click on Play to be refused as covered
        // depends on this.
        panel = &ctx.CreateGameObject("Panel", &c);
        panel->AddComponent<RectTransform>().Stretch();
        panel->AddComponent<Image>();
        Glowdash::App::Label(ctx, "Message", panel->transform(), {0.5f, 0.5f}, {0, 0}, {600, 60},
                             "Welcome back, player", 30);
        // Hidden at first, so that `until Panel` has a change to wait for and passes only after
        // Open was clicked.
        panel->SetActive(false);
    }

    // Runs the script until it is done; returns the runner.
    ScriptRunner& Run(const std::string& script) {
        // ParseScript runs first, so a malformed script throws ScriptError out of Run before a
        // runner exists.
        auto& runner = Glowdash::App::CreateScriptRunner(*context, ParseScript(script));
        runner.QuitWhenDone = false;
        // Both outputs go into vectors of the fixture. `state` can then be checked as text, and
        // `screenshot` merely records the file name it was given.
        runner.Print = [this](const std::string& line) { printed.push_back(line); };
        runner.Screenshot = [this](const std::string& file) { shots.push_back(file); };
        // A hang guard, not a timing check: `until` also waits on the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Failed is tested as well as Finished, because a runner that stops at a bad command need
        // not count as finished. If the deadline ends the loop instead, the checks on the returned
        // runner have to notice it.
        while (!runner.Finished() && !runner.Failed() && std::chrono::steady_clock::now() < deadline) {
            context->Step();
            // Game time advances by 0.1 s per step however fast the steps run. The short sleep
            // lets wall time pass too, without spinning through a huge number of frames while
            // `until` or `gone` waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return runner;
    }

    // Declared before context and therefore destroyed after it, so the folder outlives the engine
    // that was given its path.
    TestSupport::TempFolder data;
    std::unique_ptr<Engine::Context> context;
    // This pointer and dragPad do not own their objects. They refer to objects of the current
    // context and are stale once SetUp replaces it, until BuildMenu assigns them again.
    Engine::GameObject* panel = nullptr;
    DragPad* dragPad = nullptr;
    std::vector<std::string> printed;
    std::vector<std::string> shots;
};

TEST(ScriptParse, RejectsUnknownCommandsAndWrongArgumentsWithTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"# menu\n\nclick Open\njump 3\n", "script line 4: unknown command 'jump'"},
        {"tap 10\n", "script line 1: tap takes 2 argument(s), got 1"},
        {"drag 1 2 3\n", "script line 1: drag takes 4 to 5 argument(s), got 3"},
        {"wait soon\n", "script line 1: wait needs a number, got 'soon'"},
        {"frames -2\n", "script line 1: frames needs a value of 0 or more"},
        {"state now\n", "script line 1: state takes 0 argument(s), got 1"},
        {"until Panel 1x\n", "script line 1: until needs a number, got '1x'"},
        {"key Hyper\n", "script line 1: no key named 'Hyper'"},
        {"press Hyper 1\n", "script line 1: no key named 'Hyper'"},
        {"press Left -1\n", "script line 1: press needs a time of 0 or more"},
        {"pad Z 1\n", "script line 1: no controller button or axis named 'Z'"},
        {"pad LeftX 2\n", "script line 1: pad needs an axis value from -1 to 1"},
        {"pad A\n", "script line 1: pad takes 2 argument(s), got 1"},
    };
    for (const auto& c : cases) {
        try {
            ParseScript(c.script);
            // Reached only if no exception was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    const auto commands =
        ParseScript("  # c\nexpect Panel/Message  Welcome back, player  \r\ndrag 0 0 10 10 0.5\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_EQ(commands[0].args, (std::vector<std::string>{"Panel/Message", "Welcome back, player"}));
    EXPECT_EQ(commands[1].args.size(), 5u);
    // `type` has a single argument, so the double space inside it must survive although the spaces
    // at both ends are removed.
    const auto typed = ParseScript("type  scene  Game \n");
    EXPECT_EQ(typed.at(0).args, (std::vector<std::string>{"scene  Game"}));
}

// `type` feeds text input: a script opens the developer console, types a command and runs it.
TEST_F(ScriptRunnerTest, TypesIntoTheDeveloperConsole) {
    auto& console = Glowdash::App::CreateDevConsole(*context, true);
    // The console has to exist before the script presses F1. `frames 1` leaves a frame for the
    // scene change requested by the typed command before `scene` checks the result.
    ScriptRunner& runner =
        Run("key F1\n"
            "type scene Game\n"
            "key Return\n"
            "frames 1\n"
            "scene Game\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    EXPECT_TRUE(runner.Finished());
    EXPECT_EQ(console.Output().back(), "loading scene Game");
}

TEST_F(ScriptRunnerTest, ClicksWaitsChecksTextsAndFollowsTheSceneChange) {
    // `gone Nothing 1` passes for an object that never existed. `expect Panel Welcome back` shows
    // that the text may sit on a child of the named object and that a part of it is enough, since
    // the label reads "Welcome back, player".
    ScriptRunner& runner =
        Run("scene Menu\n"
            "click Open\n"
            "gone Nothing 1\n"
            "until Panel 1\n"
            "expect Panel Welcome back\n"
            "screenshot shot.png\n"
            "state\n"
            "wait 0.5\n"
            "frames 3\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    EXPECT_TRUE(runner.Finished());
    EXPECT_EQ(shots, (std::vector<std::string>{"shot.png"}));
    // Of these commands only `state` prints, and it does so as one line holding a complete JSON
    // object.
    ASSERT_EQ(printed.size(), 1u);
    const auto state = nlohmann::json::parse(printed[0]);
    EXPECT_EQ(state["scene"], "Menu");
    // The panel covers the buttons' canvas but they stay interactable; the locked one is left out.
    EXPECT_EQ(state["buttons"], (nlohmann::json{"Canvas/Open", "Canvas/Play"}));
    EXPECT_TRUE(state["toasts"].empty());
}

TEST_F(ScriptRunnerTest, FailsAtTheFirstFailedCommandNamingItsLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Where a script has two lines, the first one succeeds, so the reported number shows that the
    // runner stopped at the failing command and not at the start.
    const Case cases[] = {
        {"scene Menu\nscene Game\n", "script line 2: the active scene is Menu, not Game"},
        {"click Locked\n", "script line 1: no active interactable button Locked"},
        {"click Panel\n", "script line 1: no active interactable button Panel"},
        {"click Open\nclick Play\n", "script line 2: Canvas/Play is covered by Canvas/Panel"},
        {"until Panel 0.5\n", "script line 1: Panel did not become active within 0.5 s"},
        {"gone Open 0.5\n", "script line 1: Open stayed active within 0.5 s"},
        {"click Open\nexpect Canvas/Panel/Message Goodbye\n",
         "script line 2: Canvas/Panel/Message shows 'Welcome back, player', not 'Goodbye'"},
    };
    for (const auto& c : cases) {
        // Each case needs a new menu, since an earlier script may have left the panel open over
        // the buttons.
        SetUp();
        Engine::LogCapture log(true);
        ScriptRunner& runner = Run(c.script);
        ASSERT_TRUE(runner.Failed()) << c.script;
        EXPECT_EQ(*runner.Error(), c.error);
        // The failure is reported in two places, through Error and as an error in the log, with
        // the same text.
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, c.error));
    }
}

TEST_F(ScriptRunnerTest, TapsAndDragsArriveScaledFromTheReferenceScreen) {
    // This screen is 1.5 times the 1280x720 reference in both directions. A click by name must
    // still find its button there.
    context->GetScreen().SetSize(1920, 1080);
    ScriptRunner& runner =
        Run("click Play\n"
            "scene Game\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();

    // The first script left the menu, so the drag needs a new one, and the new context needs the
    // larger size again.
    SetUp();
    context->GetScreen().SetSize(1920, 1080);
    ScriptRunner& drag = Run("tap 640 560\ndrag 100 560 600 560 0.4\n");
    ASSERT_FALSE(drag.Failed()) << *drag.Error();
    // The tap and the start of the drag each press the pad once. The drag covers 600 - 100 = 500
    // reference pixels, which arrive as 500 * 1.5 = 750 screen pixels, and the tap adds no travel.
    EXPECT_EQ(dragPad->downs, 2);
    EXPECT_NEAR(dragPad->travel, 500.0f * 1.5f, 1.0f);
}

TEST_F(ScriptRunnerTest, KeysArriveAsEngineKeyPresses) {
    std::vector<Engine::Key> keys;
    context->Signals().Subscribe<Engine::KeyPressedSignal>(
        this, [&keys](const Engine::KeyPressedSignal& s) { keys.push_back(s.key); });
    ScriptRunner& runner = Run("key Escape\nkey a\nkey F3\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    // The lower-case `a` in the script arrives as Key::A, and each `key` command gives exactly one
    // press, in script order.
    EXPECT_EQ(keys, (std::vector<Engine::Key>{Engine::Key::Escape, Engine::Key::A, Engine::Key::F3}));
}

// `press` holds a key for game seconds; `pad` sends a controller's buttons and axes.
TEST_F(ScriptRunnerTest, PressHoldsAKeyAndPadSendsControllerButtonsAndAxes) {
    struct Seen {
        std::string what;
        double at;  // game seconds
    };
    std::vector<Seen> seen;
    // Game time is read at the moment a signal arrives, so the difference between two entries is
    // the time the key was held, whatever the wall clock did.
    auto now = [this] { return context->GetTime().GameTime(); };
    context->Signals().Subscribe<Engine::KeyPressedSignal>(this, [&](const Engine::KeyPressedSignal& s) {
        seen.push_back({"down " + std::to_string(int(s.key)), now()});
    });
    context->Signals().Subscribe<Engine::KeyReleasedSignal>(this, [&](const Engine::KeyReleasedSignal& s) {
        seen.push_back({"up " + std::to_string(int(s.key)), now()});
    });
    std::vector<std::string> pad;
    context->Signals().Subscribe<Engine::PadButtonSignal>(this, [&](const Engine::PadButtonSignal& s) {
        pad.push_back(std::string(Engine::PadButtonName(s.button)) + (s.down ? " down" : " up"));
    });
    context->Signals().Subscribe<Engine::PadAxisSignal>(this, [&](const Engine::PadAxisSignal& s) {
        pad.push_back("axis " + std::to_string(int(s.axis)) + " " + std::to_string(s.value));
    });
    // Q is held for 0.5 s, which is five frames of 0.1 s. D has no time and is released in a later
    // frame, not in the one that pressed it. For a pad button 1 means down and 0 means up, while
    // an axis takes its value as written.
    ScriptRunner& runner = Run("press Q 0.5\npress D\npad Start 1\npad Start 0\npad LeftX -0.25\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].what, "down " + std::to_string(int(Engine::Key::Q)));
    EXPECT_EQ(seen[1].what, "up " + std::to_string(int(Engine::Key::Q)));
    EXPECT_NEAR(seen[1].at - seen[0].at, 0.5, 1e-6) << "held half a second of game time";
    EXPECT_EQ(seen[2].what, "down " + std::to_string(int(Engine::Key::D)));
    EXPECT_EQ(seen[3].what, "up " + std::to_string(int(Engine::Key::D)));
    EXPECT_GT(seen[3].at, seen[2].at) << "released the frame after";
    EXPECT_EQ(pad, (std::vector<std::string>{"Start down", "Start up",
                                             "axis " + std::to_string(int(Engine::PadAxis::LeftX)) + " " +
                                                 std::to_string(-0.25f)}));
}

// `drop` delivers the rest of the line as one absolute path, as a drop onto the window does.
TEST_F(ScriptRunnerTest, DropsAFileAsTheWindowDoes) {
    std::vector<std::string> dropped;
    context->Signals().Subscribe<Engine::FileDroppedSignal>(
        this, [&dropped](const Engine::FileDroppedSignal& s) { dropped.push_back(s.path); });
    // The space and the upper-case ending check that the path stays in one piece and keeps its
    // case. The two spaces after it in the script must not become part of it.
    const std::string absolute = (data.Path() / "My Song.MP3").string();
    ScriptRunner& runner = Run("drop " + absolute + "  \ndrop rel/b.ogg\n");
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    // An absolute path arrives unchanged, and a relative one is resolved against the current
    // directory of the process.
    EXPECT_EQ(dropped,
              (std::vector<std::string>{absolute, (std::filesystem::current_path() / "rel/b.ogg").string()}));
}

}  // namespace
