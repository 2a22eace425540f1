// A whole demo song played with the keyboard alone: a script of key presses, written from the
// level's tile positions, steers the hero onto every tile through the input controller.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "app/PlayScene.hpp"
#include "app/ScriptRunner.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/LevelBlock.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "gameplay/KelSpawner.hpp"
#include "platform/engine/Context.hpp"
#include "platform/input/EventSystem.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"

namespace {

// 30 frames a second keep the run cheap; a key step and its presses still fit between tiles.
constexpr double kFrame = 1.0 / 30.0;
// A tile's presses begin this long after the hero landed on the tile before it.
constexpr double kAfterLanding = 0.05;

TEST(KeyPlay, AWholeDemoSongFinishedByScriptedKeyPressesOnTheLevelsPositions) {
    TestSupport::TempFolder data;
    Engine::ContextOptions options;
    options.dataFolder = data.Path();
    options.fixedFrameSeconds = kFrame;
    options.seed = 5;
    auto context = std::make_unique<Engine::Context>(options);
    Lumenrun::Session::Instance().AdditionalLoopCount = 0;
    Lumenrun::DataSaver::Install(data.Path());
    Glowdash::App::RegisterPlayScene(*context);
    const std::optional<std::string> song = Glowdash::App::FirstCatalogueSong(*context);
    ASSERT_TRUE(song.has_value());
    Lumenrun::Session::Instance().SelectedSongId = *song;
    context->LoadScene(Glowdash::App::PlaySceneName());
    context->Scenes().ApplyPending();

    // The song loads on a worker thread.
    Lumenrun::InputController* input = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        context->Step();
        Engine::GameObject* surface = context->Find("InputCanvas/InputSurface");
        input = surface != nullptr ? surface->GetComponent<Lumenrun::InputController>() : nullptr;
        if (input != nullptr && input->IsLoaded()) break;
    }
    ASSERT_TRUE(input != nullptr && input->IsLoaded());
    auto* controller = context->Find("GameController")->GetComponent<Lumenrun::GameController>();
    auto* spawner = context->Find("GameController")->GetComponent<Lumenrun::KelSpawner>();
    Engine::Transform& hero = context->FindWithTag("Hero")->transform();

    // The first touch by key; once the hero runs, the script takes over.
    Engine::EventSystem keys(*context);
    keys.Inject(Engine::InputEvent::Key(Engine::Key::Space, true));
    keys.Inject(Engine::InputEvent::Key(Engine::Key::Space, false));
    keys.Dispatch();
    const float startZ = hero.Position().z;
    for (int i = 0; i < 60 && hero.Position().z <= startZ; ++i) context->Step();
    ASSERT_TRUE(controller->IsWasPlaying());
    ASSERT_GT(hero.Position().z, startZ);
    const double perFrame = controller->Speed() * kFrame;  // lane units a frame (pitch 1)

    // The script: for every tile, the presses that step from the last tile's position to its own.
    const auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    const float spacing = 2 * settings->MaxXAmplitude / static_cast<float>(settings->XSteps - 1);
    std::ostringstream script;
    script.precision(17);
    const double z0 = hero.Position().z;
    int64_t next = 1;  // the frame (after this one) the next command begins in
    int lane = settings->XSteps / 2;
    double lastLanding = 0;  // frames from now
    int tiles = 0, presses = 0;
    for (const Lumenrun::LevelBlockPtr& block : spawner->LevelBlocks) {
        if (!Lumenrun::IsTileType(block->Type)) continue;
        const double landing = (block->Position.z - z0) / perFrame;
        const float steps = (block->Position.x + settings->MaxXAmplitude) / spacing;
        const int target = static_cast<int>(std::lround(steps));
        ASSERT_NEAR(steps, static_cast<float>(target), 1e-3f) << "a tile off the level's positions";
        ++tiles;
        if (landing <= 0) {
            ASSERT_EQ(target, lane) << "a tile already passed";
            continue;
        }
        if (target != lane) {
            const auto begin = static_cast<int64_t>(std::ceil(lastLanding + kAfterLanding / kFrame));
            ASSERT_GE(begin, next) << "the presses for the tile before run late";
            if (begin > next) script << "wait " << static_cast<double>(begin - next - 1) * kFrame << "\n";
            next = begin;
            for (; lane != target; lane += target > lane ? 1 : -1, ++next, ++presses)
                script << "key " << (target > lane ? "Right" : "Left") << "\n";
            ASSERT_LT(static_cast<double>(next) * kFrame + Lumenrun::InputController::StepSeconds,
                      landing * kFrame)
                << "tile " << tiles << " lands before its presses are done";
        }
        lastLanding = landing;
    }
    ASSERT_GT(tiles, 50);
    ASSERT_GT(presses, 20);
    auto& runner = Glowdash::App::CreateScriptRunner(*context, Glowdash::App::ParseScript(script.str()));
    runner.QuitWhenDone = false;

    bool over = false;
    context->Signals().Subscribe<Lumenrun::SignalGame>(&over, [&over](const Lumenrun::SignalGame& s) {
        if (s.State == Lumenrun::GameState::GAMEOVER) over = true;
    });
    const int64_t frames = static_cast<int64_t>(lastLanding) + 600;
    for (int64_t i = 0; i < frames && !over; ++i) context->Step();
    ASSERT_FALSE(runner.Failed()) << *runner.Error();
    ASSERT_TRUE(over);
    Lumenrun::DataSaver::Instance().Flush();
    auto save = Lumenrun::DataSaver(data.Path()).Load<Lumenrun::DataSave>(settings->PathSaves);
    EXPECT_EQ(save->GetContentTrackSave(*song).StarsCount, 3);
    context->Signals().Unsubscribe<Lumenrun::SignalGame>(&over);
    context.reset();
}

}  // namespace
