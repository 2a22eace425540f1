// Steering by keyboard and game controller through the input controller's one seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "gameplay/InputController.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Headless.hpp"

namespace {

using Engine::InputEvent;
using Engine::Key;
using Engine::PadAxis;
using Engine::PadButton;
using Lumenrun::InputController;

constexpr double kFrame = 1.0 / 60.0;

// The closest two tiles of the shipped demo songs follow each other this many seconds apart, and
// the fastest tempo among them.
struct DemoTiming {
    double closestTiles = 1e9;
    int fastestBpm = 0;
};

DemoTiming ShippedDemoTiming() {
    namespace fs = std::filesystem;
    DemoTiming timing;
    const fs::path assets = GLOWDASH_SOURCE_ASSETS;
    std::ifstream catalogue(assets / "Content.csv");
    std::string line;
    std::getline(catalogue, line);  // the header
    while (std::getline(catalogue, line)) {
        // "Artist;Title",Index,...,SongId,BPM,...: the BPM is the sixth field (names hold no commas).
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        if (fields.size() > 5) timing.fastestBpm = std::max(timing.fastestBpm, std::stoi(fields[5]));
    }
    for (const auto& entry : fs::directory_iterator(assets / "Maps")) {
        std::ifstream map(entry.path());
        std::getline(map, line);
        double previous = -1;
        while (std::getline(map, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
            if (fields.size() < 7 || fields[6] != "0") continue;  // tiles only
            const double t = std::stod(fields[4]);
            if (previous >= 0 && t > previous)
                timing.closestTiles = std::min(timing.closestTiles, t - previous);
            previous = t;
        }
    }
    return timing;
}

class KeySteeringTest : public ::testing::Test {
protected:
    KeySteeringTest() : engine(kFrame) {
        settings = std::make_shared<Lumenrun::GameSettings>();
        settings->MaxXAmplitude = 3.1f;
        settings->XSteps = 5;
        Common::InstanceBox::Add(settings);

        engine->GetScreen().SetSize(1080, 1920);
        auto& camera = engine->CreateGameObject("Main Camera");
        camera.SetTag(Engine::Camera::MainCameraTag);
        camera.AddComponent<Engine::Camera>();
        hero = &engine->CreateGameObject("Hero");
        hero->SetTag("Hero");
        hero->transform().SetPosition({0, 1, 5});

        auto& canvas = engine->CreateGameObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>().ScaleWithScreenSize = false;
        canvas.AddComponent<Engine::UI::RectTransform>();
        auto& surface = engine->CreateGameObject("InputSurface", &canvas.transform());
        surface.AddComponent<Engine::UI::RectTransform>().Stretch();
        surface.AddComponent<Engine::UI::Image>().color.a = 0;
        input = &surface.AddComponent<InputController>();
        auto& hint = engine->CreateGameObject("InputHint", &canvas.transform());
        hint.AddComponent<Engine::UI::RectTransform>();
        hintText = &hint.AddComponent<Engine::UI::Text>("", 20);
        input->InputHint = hintText;
        engine->Signals().Subscribe<Lumenrun::SignalStartGame>(this, [this](const auto&) { ++starts; });
        events = std::make_unique<Engine::EventSystem>(*engine);
        engine.Step();  // Start
    }
    ~KeySteeringTest() override {
        events.reset();
        engine.Shutdown();
    }

    void Loaded() { engine->Signals().Send(Lumenrun::SignalTrackLoaded{}); }
    void Send(const InputEvent& e) {
        events->Inject(e);
        events->Dispatch();
    }
    void Tap(Key key) {
        Send(InputEvent::Key(key, true));
        Send(InputEvent::Key(key, false));
    }
    float HeroX() const { return hero->transform().Position().x; }
    void PlaceHero(float x) { hero->transform().SetPosition({x, 1, 5}); }

    TestSupport::HeadlessEngine engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    std::unique_ptr<Engine::EventSystem> events;
    Engine::GameObject* hero = nullptr;
    Engine::UI::Text* hintText = nullptr;
    InputController* input = nullptr;
    int starts = 0;
};

TEST_F(KeySteeringTest, AKeyStepsOneLanePositionAndArrivesBeforeTheNextTileOfTheFastestDemoSong) {
    const DemoTiming demo = ShippedDemoTiming();
    ASSERT_GT(demo.fastestBpm, 0);
    ASSERT_LT(demo.closestTiles, 10.0);
    // The step is over a frame before the closest next tile lands (and within a beat of the fastest tempo).
    const double window = std::min(demo.closestTiles, 60.0 / demo.fastestBpm) - kFrame;
    const auto frames = static_cast<int>(std::floor(window / kFrame));
    ASSERT_GE(frames, 2);
    Loaded();
    const float lanes[] = {-3.1f, -1.55f, 0.0f, 1.55f, 3.1f};
    struct Case {
        Key key;
        int from;  // lane index
        int to;
    };
    for (const Case c :
         {Case{Key::Right, 0, 1}, Case{Key::Right, 2, 3}, Case{Key::D, 3, 4}, Case{Key::Right, 4, 4},
          Case{Key::Left, 2, 1}, Case{Key::A, 1, 0}, Case{Key::Left, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "lane " << c.from << " key " << static_cast<int>(c.key));
        PlaceHero(lanes[c.from]);
        Tap(c.key);
        float lowest = HeroX(), highest = HeroX();
        for (int i = 0; i < frames; ++i) {
            engine.Step();
            lowest = std::min(lowest, HeroX());
            highest = std::max(highest, HeroX());
        }
        EXPECT_NEAR(HeroX(), lanes[c.to], 1e-5f);
        // No overshoot: the hero only moved between the two positions.
        EXPECT_GE(lowest, std::min(lanes[c.from], lanes[c.to]) - 1e-5f);
        EXPECT_LE(highest, std::max(lanes[c.from], lanes[c.to]) + 1e-5f);
        engine.Step(30);
        EXPECT_NEAR(HeroX(), lanes[c.to], 1e-5f) << "one press, one position";
    }
}

TEST_F(KeySteeringTest, LaneSnappingGoesToTheNextPositionOrMovesByOneSpacing) {
    Loaded();
    struct Case {
        bool snap;
        float from;
        Key key;
        float to;
    };
    for (const Case c : {Case{true, 0.7f, Key::Right, 1.55f}, Case{true, 0.7f, Key::Left, 0.0f},
                         Case{true, 4.5f, Key::Left, 3.1f}, Case{true, -5.0f, Key::Right, -3.1f},
                         Case{false, 0.7f, Key::Right, 2.25f}, Case{false, 0.7f, Key::Left, -0.85f},
                         Case{false, 2.5f, Key::Right, 3.1f}, Case{false, 4.5f, Key::Right, 4.5f},
                         Case{false, 4.5f, Key::Left, 2.95f}}) {
        SCOPED_TRACE(testing::Message() << "snap " << c.snap << " from " << c.from);
        input->LaneSnap = c.snap;
        PlaceHero(c.from);
        Tap(c.key);
        engine.Step(12);
        EXPECT_NEAR(HeroX(), c.to, 1e-5f);
    }
}

TEST_F(KeySteeringTest, TheLaneSnapPreferenceIsReadAtStart) {
    // What the settings panel's toggle writes; anything else reads as the default, on.
    for (const auto& [stored, snap] : {std::pair{"0", false}, {"1", true}, {"false", false}, {"off", true}}) {
        engine->Prefs().SetString(Lumenrun::PlayerPreferences::LaneSnapKey, stored);
        auto& object = engine->CreateGameObject("Other");
        auto& other = object.AddComponent<InputController>();
        engine.Step();
        EXPECT_EQ(other.LaneSnap, snap) << stored;
        engine->Destroy(object);
        engine.Step();
    }
}

TEST_F(KeySteeringTest, AHeldKeyRepeatsAndCrossesTheLaneWithinOneBeatAt180Bpm) {
    Loaded();
    PlaceHero(-3.1f);
    Send(InputEvent::Key(Key::Right, true));
    engine.Step(6);  // 0.1 s: before the repeat begins, one step
    EXPECT_NEAR(input->StepTarget(), -1.55f, 1e-5f);
    const int beat = static_cast<int>(std::floor((60.0 / 180.0) / kFrame + 1e-6));  // 20 frames
    engine.Step(beat - 6);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    Send(InputEvent::Key(Key::Right, false));
    // Released: no more steps; the other way starts a new repeat of its own.
    engine.Step(30);
    EXPECT_NEAR(HeroX(), 3.1f, 1e-5f);
    Send(InputEvent::Key(Key::A, true));
    engine.Step(6);
    EXPECT_NEAR(input->StepTarget(), 1.55f, 1e-5f);
    Send(InputEvent::Key(Key::A, false));
    engine.Step(30);
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
}

TEST_F(KeySteeringTest, KeysWaitForTheSongAndThePauseAndSpaceOrEnterStartsTheRun) {
    Tap(Key::Right);
    Tap(Key::Space);
    engine.Step(12);
    EXPECT_EQ(HeroX(), 0.0f);
    EXPECT_EQ(starts, 0);

    Loaded();
    Tap(Key::Return);
    EXPECT_EQ(starts, 1);
    Tap(Key::Space);
    EXPECT_EQ(starts, 1) << "only the first touch of an attempt starts";

    engine->GetTime().SetTimeScale(0);  // paused
    Tap(Key::Right);
    engine.Step(12);
    EXPECT_EQ(HeroX(), 0.0f);
    engine->GetTime().SetTimeScale(1);
    Tap(Key::Right);
    engine.Step(12);
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
}

TEST_F(KeySteeringTest, TheStickSteersAbsolutelyWithADeadZoneAtTheFullDragsScale) {
    Loaded();
    struct Case {
        float sensitivity;
        float stick;
        float x;  // the hero's x after it
    };
    // Rescaled beyond the dead zone 0.15: 0.575 is half way out. Full deflection to full deflection
    // moves the hero as far as a drag across the whole screen (2 x 3.1 at sensitivity 1).
    for (const Case c :
         {Case{1, 1.0f, 3.1f}, Case{1, -1.0f, -3.1f}, Case{1, 0.575f, 1.55f}, Case{1, -0.575f, -1.55f},
          Case{1, 0.1f, 0.0f}, Case{2, 0.575f, 3.1f}, Case{2, 1.0f, 6.2f}, Case{1, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.stick);
        input->Sensitivity = c.sensitivity;
        Send(InputEvent::Axis(PadAxis::LeftX, c.stick));
        EXPECT_NEAR(HeroX(), c.x, 1e-5f);
    }
    input->Sensitivity = 1;
    // A drag across the whole screen: the same span as the stick's full range.
    Send(InputEvent::Down({0, 900}));
    Send(InputEvent::Move({1080, 900}));
    Send(InputEvent::Up({1080, 900}));
    EXPECT_NEAR(HeroX(), 6.2f, 1e-5f);

    // A stick resting (or jittering) in its dead zone leaves the other inputs' steering alone.
    PlaceHero(1.55f);
    for (const float jitter : {0.05f, -0.1f, 0.12f}) Send(InputEvent::Axis(PadAxis::LeftX, jitter));
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
    Send(InputEvent::Axis(PadAxis::LeftY, 1.0f));  // the other axis does not steer
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);
}

TEST_F(KeySteeringTest, AControllerPluggedInMidRunStepsStartsAndTakesTheHint) {
    Loaded();
    EXPECT_EQ(hintText->GetText(), input->PointerHint);
    Tap(Key::Space);
    EXPECT_EQ(hintText->GetText(), input->KeysHint);
    Tap(Key::Right);
    engine.Step(12);
    EXPECT_NEAR(HeroX(), 1.55f, 1e-5f);

    // Plugged in during the run: its d-pad and shoulders step, its stick steers.
    Send(InputEvent::Pad(InputEvent::Kind::PadAdded, 7));
    for (const PadButton b : {PadButton::DPadLeft, PadButton::LeftShoulder}) {
        Send(InputEvent::Button(b, true, 7));
        Send(InputEvent::Button(b, false, 7));
        engine.Step(12);
    }
    EXPECT_NEAR(HeroX(), -1.55f, 1e-5f);
    EXPECT_EQ(hintText->GetText(), input->PadHint);
    Send(InputEvent::Button(PadButton::RightShoulder, true, 7));
    Send(InputEvent::Button(PadButton::RightShoulder, false, 7));
    engine.Step(12);
    EXPECT_NEAR(HeroX(), 0.0f, 1e-5f);
    Send(InputEvent::Axis(PadAxis::LeftX, -1.0f, 7));
    EXPECT_NEAR(HeroX(), -3.1f, 1e-5f);
    EXPECT_EQ(starts, 1);

    // After a second chance, A starts the resumed run.
    engine->Signals().Send(Lumenrun::SignalSecondChance{Lumenrun::SignalSecondChance::CODE_CONTINUE});
    Send(InputEvent::Button(PadButton::A, true, 7));
    EXPECT_EQ(starts, 2);

    // A drag takes the hint back.
    Send(InputEvent::Down({500, 900}));
    EXPECT_EQ(hintText->GetText(), input->PointerHint);
}

}  // namespace
