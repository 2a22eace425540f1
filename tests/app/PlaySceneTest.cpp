// The play scene end to end, headless: a generated song and note map in a temporary assets
// folder, the real sound engine on the virtual device, the bot steering.
#include "app/PlayScene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/CatalogueAssets.hpp"
#include "core/GameSettings.hpp"
#include "core/IEqualizer.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/FXController.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"
#include "support/ToneSong.hpp"

namespace {

namespace fs = std::filesystem;
using Glowdash::App::AutoplayOptions;
using Glowdash::App::AutoplayOutcome;

class PlaySceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::WriteToneSongAssets(assets.Path());

        Common::InstanceBox::Clear();
        Lumenrun::Session& s = Lumenrun::Session::Instance();
        saved = {s.SelectedSongId, s.AdditionalLoopCount};
        s.AdditionalLoopCount = 0;
        Lumenrun::DataSaver::Install(data.Path());
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        options.fixedFrameSeconds = 1.0 / 60.0;
        options.seed = 7;
        context = std::make_unique<Engine::Context>(options);
    }
    void TearDown() override {
        context.reset();
        Lumenrun::Session::Instance().SelectedSongId = saved.first;
        Lumenrun::Session::Instance().AdditionalLoopCount = saved.second;
        Common::InstanceBox::Clear();
    }

    static constexpr int kFullRunFrames = 20000;

    // Plays `songId` to the end (or `maxFrames`); the song loads on a worker thread, so frames wait
    // for it. `eachFrame` runs after every frame.
    AutoplayOutcome Play(const std::string& songId, AutoplayOptions bot,
                         const std::function<void()>& eachFrame = {}, int maxFrames = kFullRunFrames) {
        AutoplayOutcome outcome;
        Glowdash::App::RegisterPlayScene(*context, bot, &outcome);
        Lumenrun::Session::Instance().SelectedSongId = songId;
        context->LoadScene(Glowdash::App::PlaySceneName());
        context->Scenes().ApplyPending();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int frame = 0; !outcome.done && frame < maxFrames; ++frame) {
            if (std::chrono::steady_clock::now() > deadline) break;  // a hang, not a timing check
            context->Step();
            if (eachFrame) eachFrame();
            if (frame < 600) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (maxFrames == kFullRunFrames) {
            EXPECT_TRUE(outcome.done);
        }
        return outcome;
    }

    // A perfect bot run whose input controller is disabled at once, or once the music plays.
    AutoplayOutcome PlayWithoutInput(bool afterStart, int maxFrames) {
        bool disabled = false;
        const auto cut = [&] {
            Lumenrun::InputController* input = Input();
            if (disabled || input == nullptr) return;
            Engine::GameObject* play = context->Find("GameController");
            auto* controller = play != nullptr ? play->GetComponent<Lumenrun::GameController>() : nullptr;
            if (afterStart && (controller == nullptr || !controller->IsWasPlaying())) return;
            input->SetEnabled(false);
            disabled = true;
        };
        AutoplayOutcome out = Play("tone", AutoplayOptions{}, cut, maxFrames);
        EXPECT_TRUE(disabled);
        return out;
    }

    Lumenrun::InputController* Input() {
        Engine::GameObject* surface = context->Find("InputCanvas/InputSurface");
        return surface != nullptr ? surface->GetComponent<Lumenrun::InputController>() : nullptr;
    }
    Glowdash::App::AutoplayBot* Bot() {
        Engine::GameObject* play = context->Find("GameController");
        return play != nullptr ? play->GetComponent<Glowdash::App::AutoplayBot>() : nullptr;
    }

    std::shared_ptr<Lumenrun::DataSave> SaveOnDisk() {
        auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        return Lumenrun::DataSaver(data.Path()).Load<Lumenrun::DataSave>(settings->PathSaves);
    }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    std::unique_ptr<Engine::Context> context;
    std::pair<std::string, int32_t> saved;
};

TEST_F(PlaySceneTest, PerfectAutoplayFinishesWithThreeStarsAndSavesTheResult) {
    const AutoplayOutcome out = Play("tone", AutoplayOptions{1.0f, std::nullopt});
    ASSERT_FALSE(out.error) << *out.error;
    const nlohmann::json& r = out.result;
    EXPECT_EQ(r["songId"], "tone");
    EXPECT_EQ(r["stars"], 3);
    EXPECT_EQ(r["deathChallenge"], "finish_level");
    EXPECT_EQ(r["levelProgress"], 100);
    EXPECT_GT(r["score"].get<int64_t>(), 0);
    EXPECT_GT(r["perfects"].get<int32_t>(), 20);
    EXPECT_GE(r["multiplierMax"].get<int32_t>(), 4);
    EXPECT_GT(r["frames"].get<int64_t>(), 16 * 60);

    auto save = SaveOnDisk();
    EXPECT_EQ(save->GetContentTrackSave("tone").StarsCount, 3);
    EXPECT_EQ(save->GetContentTrackSave("tone").Score, r["score"].get<int64_t>());
    EXPECT_EQ(save->Orbs, r["orbs"].get<int32_t>());

    // Played with the finger: the first touch started the run, every block had its stroke, and the
    // finger was lifted at the end.
    ASSERT_NE(Input(), nullptr);
    EXPECT_TRUE(Input()->IsFirstTap());
    const auto& touches = Bot()->Sent();
    // A block already within the drag threshold of the hero needs no new stroke, and which blocks
    // those are shifts with where the audio device's blocks fall against the frames (from 15 to over 20
    // seen).
    EXPECT_GE(touches.downs, 8);
    EXPECT_GT(touches.drags, touches.downs);
    EXPECT_EQ(touches.ups, touches.downs);
}

// The bot reaches the hero only through the input surface: without the surface's controller the
// run neither starts nor steers.
TEST_F(PlaySceneTest, BotCannotStartTheRunWithoutTheInputSurface) {
    const AutoplayOutcome out = PlayWithoutInput(false, 1500);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(context->FindWithTag("Hero")->transform().Position().z, 0.0f)
        << "the run started without a touch";
}

TEST_F(PlaySceneTest, BotCannotSteerWithoutTheInputSurface) {
    const AutoplayOutcome out = PlayWithoutInput(true, kFullRunFrames);
    ASSERT_TRUE(out.done);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_NE(out.result["deathChallenge"], "finish_level") << "the hero was steered without the surface";
    EXPECT_LT(out.result["stars"].get<int32_t>(), 3);
}

TEST_F(PlaySceneTest, DeliberateMissHalfwayEndsWithOneStarAndTheTileType) {
    const AutoplayOutcome out = Play("tone", AutoplayOptions{1.0f, 0.5f});
    ASSERT_FALSE(out.error) << *out.error;
    const nlohmann::json& r = out.result;
    EXPECT_EQ(r["stars"], 1);
    const std::string challenge = r["deathChallenge"];
    EXPECT_TRUE(challenge == "PLATFORM" || challenge == "MOVE" || challenge == "FAKE") << challenge;
    EXPECT_GE(r["levelProgress"].get<int32_t>(), 33);
    EXPECT_LT(r["levelProgress"].get<int32_t>(), 67);
    EXPECT_EQ(SaveOnDisk()->GetContentTrackSave("tone").StarsCount, 1);
}

TEST_F(PlaySceneTest, SongWithoutNoteMapIsRejected) {
    const AutoplayOutcome out = Play("nomap", AutoplayOptions{});
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->find("note map not found"), std::string::npos) << *out.error;
}

}  // namespace

// Without the bot, the player's touch starts the run and a drag steers the hero.
TEST_F(PlaySceneTest, FirstTouchStartsTheRunAndDragSteersTheHero) {
    Glowdash::App::RegisterPlayScene(*context);
    Lumenrun::Session::Instance().SelectedSongId = "tone";
    context->LoadScene(Glowdash::App::PlaySceneName());
    context->Scenes().ApplyPending();
    Engine::GameObject* surface = context->Find("InputCanvas/InputSurface");
    ASSERT_NE(surface, nullptr);
    auto* input = surface->GetComponent<Lumenrun::InputController>();
    ASSERT_NE(input, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!input->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
        context->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(input->IsLoaded());
    Engine::Transform& hero = context->FindWithTag("Hero")->transform();
    for (int i = 0; i < 30; ++i) context->Step();
    const float zBefore = hero.Position().z;
    EXPECT_FALSE(input->IsFirstTap());

    Engine::EventSystem events(*context);
    const Engine::Vector2 centre{640, 360};
    events.Inject(Engine::InputEvent::Down(centre));
    events.Inject(Engine::InputEvent::Move({centre.x + 64, centre.y}));
    events.Dispatch();
    EXPECT_TRUE(input->IsFirstTap());
    EXPECT_NEAR(hero.Position().x, 64 * input->DensityScale(), 1e-4f);
    EXPECT_GT(hero.Position().x, 0.0f);

    for (int i = 0; i < 60; ++i) context->Step();
    EXPECT_GT(hero.Position().z, zBefore) << "the run did not start";
}

TEST_F(PlaySceneTest, FirstCatalogueSongIsTheCataloguesFirstLine) {
    EXPECT_EQ(Glowdash::App::FirstCatalogueSong(*context), std::optional<std::string>("tone"));
}

// The colours and effects follow the song and the run (the hoops song is the catalogue's third).
TEST_F(PlaySceneTest, SongsThemeIsShownAndItsHueRangeColoursTheScene) {
    Lumenrun::BackgroundType expected{};
    ASSERT_TRUE(Lumenrun::SettingsAssets::LoadBackgroundSettings([this](const std::string& path) {
                    return context->Assets().LoadText(path);
                })->TryToFindBackground(2, expected));

    Glowdash::App::RegisterPlayScene(*context, AutoplayOptions{});
    Lumenrun::Session::Instance().SelectedSongId = "hoops";
    context->LoadScene(Glowdash::App::PlaySceneName());
    context->Scenes().ApplyPending();
    Engine::GameObject* play = context->Find("GameController");
    ASSERT_NE(play, nullptr);
    auto* controller = play->GetComponent<Lumenrun::GameController>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!controller->IsReady() && std::chrono::steady_clock::now() < deadline) {
        context->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(controller->IsReady());

    auto* fx = play->GetComponent<Lumenrun::FXController>();
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->BackgroundConfigs.size(), 7u);
    const Engine::AudioSource* song = play->GetComponent<Lumenrun::SoundEngine>()->SongSource();
    ASSERT_NE(song, nullptr);
    int shown = 0;
    for (const Lumenrun::BackgroundConfig& theme : fx->BackgroundConfigs) {
        const bool chosen = theme.Type == expected;
        shown += chosen ? 1 : 0;
        for (const Engine::GameObject* object : theme.OtherObjects)
            EXPECT_EQ(object->ActiveInHierarchy(), chosen) << Lumenrun::BackgroundTypeName(theme.Type);
        for (const Lumenrun::IEqualizer* equalizer : theme.Equalizers) {
            EXPECT_EQ(equalizer->gameObject().ActiveInHierarchy(), chosen);
            EXPECT_EQ(equalizer->AudioSource(), chosen ? song : nullptr);
        }
    }
    EXPECT_EQ(shown, 1);

    auto* colors = play->GetComponent<Lumenrun::ColorController>();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->StartH(), 200);
    EXPECT_EQ(colors->EndH(), 260);
    ASSERT_FALSE(colors->Materials.empty());
    for (const Lumenrun::ColorizeMaterial& material : colors->Materials) {
        float h = 0, s = 0, v = 0;
        Engine::RGBToHSV(material.StartColor, h, s, v);
        EXPECT_GE(h * 360.0f, 200.5f) << material.Material->Name();
        EXPECT_LE(h * 360.0f, 259.5f) << material.Material->Name();
    }
}

TEST_F(PlaySceneTest, PerfectStreakRaisesThePerfectFactorAndHoopsStretchTheStreaks) {
    Lumenrun::FXController* fx = nullptr;
    // The themes' rig keeps its distance to the hero along the lane.
    const Engine::Transform* hero = nullptr;
    const Engine::Transform* rig = nullptr;
    float startHeroZ = 0.0f, startGap = 0.0f, heroZ = 0.0f, gap = 0.0f;
    const Engine::ParticleSystem* perfectParticles = nullptr;
    const Engine::ParticleSystemRenderer* streaks = nullptr;
    int32_t factorMax = 0;
    float rateMax = 0.0f, lengthMax = 0.0f;
    bool flew = false, landedAfterFlight = false;
    const AutoplayOutcome out = Play("hoops", AutoplayOptions{}, [&] {
        if (fx == nullptr) {
            fx = context->Find("GameController")->GetComponent<Lumenrun::FXController>();
            perfectParticles = fx->ParticlesPerfectMode;
            streaks = fx->ParticleStreaks->GetComponent<Engine::ParticleSystemRenderer>();
            hero = &context->Find("Hero")->transform();
            rig = &context->Find("Effects")->transform();
            startHeroZ = hero->Position().z;
            startGap = rig->Position().z - startHeroZ;
        }
        heroZ = hero->Position().z;
        gap = rig->Position().z - heroZ;
        factorMax = std::max(factorMax, fx->CurrentPerfectFactor());
        rateMax = std::max(rateMax, perfectParticles->GetRateOverTime());
        lengthMax = std::max(lengthMax, streaks->GetLengthScale());
        flew = flew || fx->CurrentState() == Lumenrun::FXSceneState::HOOPS;
        landedAfterFlight = landedAfterFlight || (flew && fx->CurrentState() == Lumenrun::FXSceneState::MOVE);
    });
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_NE(fx, nullptr);
    EXPECT_GE(factorMax, 2);
    EXPECT_EQ(factorMax, out.result["multiplierMax"].get<int32_t>());
    EXPECT_GT(rateMax, 0.0f);
    EXPECT_TRUE(flew);
    EXPECT_FLOAT_EQ(lengthMax, static_cast<float>(fx->FlyLength));
    EXPECT_TRUE(landedAfterFlight);
    EXPECT_GT(heroZ - startHeroZ, 20.0f);
    EXPECT_NEAR(gap, startGap, 0.01f);
}
