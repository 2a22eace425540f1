// The play scene end to end, headless: a generated song and note map in a temporary assets
// folder, the real sound engine on the virtual device, the bot steering.
#include "app/PlayScene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/CatalogueAssets.hpp"
#include "core/GameSettings.hpp"
#include "core/IEqualizer.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "core/Signals.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/FXController.hpp"
#include "save/DataSaver.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TempFolder.hpp"
#include "support/ToneSong.hpp"

namespace {

namespace fs = std::filesystem;
using Glowdash::App::AutoplayOptions;
using Glowdash::App::AutoplayOutcome;

// Runs the play scene in an engine context stepped one fixed frame at a time, and judges it by the
// bot's outcome, the save on disk and the live components. SetUp gives each test fresh data and
// asset folders; Play then picks the song through the Session singleton, loads the scene and steps
// it until the bot reports an end. Tests watch a run through a per-frame hook that finds
// components by object name. Extra catalogue rows, note maps and loop counts must be in place
// before Play is called, as the song is loaded during that call.
class PlaySceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The assets are written before the context is built over their folder, so the context
        // starts with a complete catalogue.
        TestSupport::WriteToneSongAssets(assets.Path());

        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        // Each step counts as 1/60 s of game time however long it takes, so frame counts convert
        // to seconds: 1500 frames are 25 s.
        options.fixedFrameSeconds = 1.0 / 60.0;
        options.seed = 7;
        context = std::make_unique<Engine::Context>(options);
        // The session is a singleton that outlives a test, and some tests raise this count to 1;
        // without the reset their extra pass would leak into the next test.
        Lumenrun::Session::Instance().AdditionalLoopCount = 0;
        // The saver is pointed at the same folder that SaveOnDisk reads, so a save left by an
        // earlier test can't be mistaken for this one's.
        Lumenrun::DataSaver::Install(data.Path());
    }
    void TearDown() override { context.reset(); }

    // About 333 s of game time at 60 frames a second. The value is also a marker: Play insists on
    // a finished run when it is given exactly this limit.
    static constexpr int kFullRunFrames = 20000;

    // Plays `songId` to the end (or `maxFrames`); the song loads on a worker thread, so frames wait
    // for it. `eachFrame` runs after every frame.
    AutoplayOutcome Play(const std::string& songId, AutoplayOptions bot,
                         const std::function<void()>& eachFrame = {}, int maxFrames = kFullRunFrames) {
        // The scene gets the address of this local and reports through it, so the stepping belongs
        // in the loop below and not after Play returns.
        AutoplayOutcome outcome;
        Glowdash::App::RegisterPlayScene(*context, bot, &outcome);
        Lumenrun::Session::Instance().SelectedSongId = songId;
        context->LoadScene(Glowdash::App::PlaySceneName());
        // LoadScene merely queues the change; applying it here makes the scene's objects exist
        // before the first step and the first call of the hook.
        context->Scenes().ApplyPending();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Three things end the loop: a reported outcome, the frame limit and the wall-clock
        // deadline. On a full run the last two leave `done` false, which fails the expectation
        // after the loop.
        for (int frame = 0; !outcome.done && frame < maxFrames; ++frame) {
            if (std::chrono::steady_clock::now() > deadline) break;  // a hang, not a timing check
            context->Step();
            // The hook also runs after the frame that set `done`, because the loop condition is
            // tested later; watchers therefore see the final state too.
            if (eachFrame) eachFrame();
            // Steps cost little while the song loads, so the first 600 yield at least 0.12 s in
            // total to the worker; otherwise many frames would be spent before there is anything
            // to play.
            if (frame < 600) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A shortened run may stop without an outcome, and its caller checks that itself.
        if (maxFrames == kFullRunFrames) {
            EXPECT_TRUE(outcome.done);
        }
        return outcome;
    }

    // A perfect bot run whose input controller is disabled at once, or once the music plays.
    AutoplayOutcome PlayWithoutInput(bool afterStart, int maxFrames) {
        bool disabled = false;
        // Called after every frame, this retries until the input controller can be found, then
        // disables it once and does nothing more.
        const auto cut = [&] {
            Lumenrun::InputController* input = Input();
            if (disabled || input == nullptr) return;
            Engine::GameObject* play = context->Find("GameController");
            auto* controller = play != nullptr ? play->GetComponent<Lumenrun::GameController>() : nullptr;
            // With `afterStart` the first touch must get through, so the cut waits until the game
            // controller reports play; without it the controller is disabled on the first frame it
            // is found.
            if (afterStart && (controller == nullptr || !controller->IsWasPlaying())) return;
            input->SetEnabled(false);
            disabled = true;
        };
        AutoplayOutcome out = Play("tone", AutoplayOptions{}, cut, maxFrames);
        // Without this check a run in which the cut never happened could pass for one played
        // without input.
        EXPECT_TRUE(disabled);
        return out;
    }

    // Gives null when the object or its component is absent, so a per-frame hook can call it at
    // any moment.
    Lumenrun::InputController* Input() {
        Engine::GameObject* surface = context->Find("InputCanvas/InputSurface");
        return surface != nullptr ? surface->GetComponent<Lumenrun::InputController>() : nullptr;
    }
    // The bot sits on the same object as the game controller; null means there is no such object
    // or no bot was registered.
    Glowdash::App::AutoplayBot* Bot() {
        Engine::GameObject* play = context->Find("GameController");
        return play != nullptr ? play->GetComponent<Glowdash::App::AutoplayBot>() : nullptr;
    }

    // What a later run would read: the store's background writes first finish.
    std::shared_ptr<Lumenrun::DataSave> SaveOnDisk() {
        auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        Lumenrun::DataSaver::Instance().Flush();
        // A second saver built over the same folder has to load from disk, so the check covers
        // what was written and not what the installed saver holds in memory. The flush has to come
        // first.
        return Lumenrun::DataSaver(data.Path()).Load<Lumenrun::DataSave>(settings->PathSaves);
    }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    // Declared after the folders and so destroyed before them; TearDown already releases it while
    // both still exist.
    std::unique_ptr<Engine::Context> context;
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
    // 960 frames are 16 s of game time, so a run cut short can't pass as a whole song.
    EXPECT_GT(r["frames"].get<int64_t>(), 16 * 60);

    auto save = SaveOnDisk();
    EXPECT_EQ(save->GetContentTrackSave("tone").StarsCount, 3);
    EXPECT_EQ(save->GetContentTrackSave("tone").Score, r["score"].get<int64_t>());
    // The data folder started empty, so the saved total has to equal the orbs of this single run.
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
    // More drags than presses means that strokes really moved, and equal presses and lifts mean
    // that no touch was left held.
    EXPECT_GT(touches.drags, touches.downs);
    EXPECT_EQ(touches.ups, touches.downs);
}

// The bot reaches the hero only through the input surface: without the surface's controller the
// run neither starts nor steers.
TEST_F(PlaySceneTest, SkilledBotSteersThroughTheInputSurfaceToAResult) {
    AutoplayOptions expert;
    expert.skill = Glowdash::App::Skill::EXPERT;
    expert.seed = 3;
    const AutoplayOutcome out = Play("tone", expert);
    ASSERT_FALSE(out.error) << *out.error;
    // A skilled bot may still fall, so the test asks for an outcome with some progress and not for
    // a finished level.
    ASSERT_TRUE(out.done);
    ASSERT_NE(Bot(), nullptr);
    EXPECT_GT(Bot()->Sent().drags, 0);
    EXPECT_GE(Bot()->Sent().downs, 1);
    EXPECT_GT(out.result["levelProgress"].get<int>(), 0);
}

TEST_F(PlaySceneTest, BotCannotStartTheRunWithoutTheInputSurface) {
    // The limit of 1500 differs from kFullRunFrames, so Play doesn't demand an outcome; 25 s of
    // game time is ample for a wrongly started run to move the hero off z = 0.
    const AutoplayOutcome out = PlayWithoutInput(false, 1500);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(context->FindWithTag("Hero")->transform().Position().z, 0.0f)
        << "the run started without a touch";
}

TEST_F(PlaySceneTest, BotCannotSteerWithoutTheInputSurface) {
    // The full limit makes Play itself require an end: once started, the hero runs on unsteered
    // and has to fall.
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
    // After a fall the field carries the type of the tile instead of "finish_level", and any of
    // these three may be the one at the halfway point.
    EXPECT_TRUE(challenge == "PLATFORM" || challenge == "MOVE" || challenge == "FAKE") << challenge;
    // The miss is asked for at 0.5, and progress may land from 33 to 66, since the fall comes at a
    // tile and not at an exact percentage.
    EXPECT_GE(r["levelProgress"].get<int32_t>(), 33);
    EXPECT_LT(r["levelProgress"].get<int32_t>(), 67);
    EXPECT_EQ(SaveOnDisk()->GetContentTrackSave("tone").StarsCount, 1);
}

// A catalogue song without shipped audio ("dl", the tone's notes): its audio is the song cache's
// "tracks/dl.mp3", or is downloaded from its address (and cached) when the cache has none.
class DownloadedSongTest : public PlaySceneTest {
protected:
    void PlayDownloaded(bool cached) {
        // The tone's WAV bytes are both served and cached under an .mp3 name, so playing them
        // can't depend on the file extension.
        std::ifstream in(assets / "mp3" / "tone.wav", std::ios::binary);
        const std::string audio{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TestSupport::LoopbackServer server("/dl.mp3", audio);
        // The leading newline starts a fresh row whatever the file ended with, and the temporary
        // stream closes at the end of the statement, so the row is on disk before Play. The row
        // names no audio asset but reuses the "tone" map.
        std::ofstream(assets / "Content.csv", std::ios::app)
            << "\n\"Download;Tester\",4,False,False,dl,120," << server.Url() << ",SCORE,0,,tone,320,50";
        const fs::path cache = data / "tracks" / "dl.mp3";
        if (cached) {
            fs::create_directories(cache.parent_path());
            std::ofstream(cache, std::ios::binary) << audio;
        }
        const AutoplayOutcome out = Play("dl", AutoplayOptions{});
        ASSERT_FALSE(out.error) << *out.error;
        EXPECT_EQ(out.result["stars"], 3);
        // The server is running in both cases, so zero hits shows that the cached file was
        // preferred, not that the download was out of reach.
        EXPECT_EQ(server.hits, cached ? 0 : 1);
        // Checked for both cases: a download has to be stored whole, and a cached file has to keep
        // its size.
        EXPECT_EQ(fs::file_size(cache), audio.size());
        EXPECT_EQ(SaveOnDisk()->GetContentTrackSave("dl").StarsCount, 3);
    }
};

TEST_F(DownloadedSongTest, PlaysFromTheSongCache) {
    PlayDownloaded(true);
}

TEST_F(DownloadedSongTest, PlaysFromItsAddressWhenNotCached) {
    PlayDownloaded(false);
}

// The music speeds up by the authored step at every loop: the second pass plays faster.
TEST_F(PlaySceneTest, SecondPassPlaysAtTheAuthoredRaisedPitch) {
    // Set after SetUp has cleared it and before Play; one additional loop gives passes 0 and 1.
    Lumenrun::Session::Instance().AdditionalLoopCount = 1;
    // The step is read from the same assets the game uses, so the expected pitch follows the
    // authored value instead of a copy kept in the test.
    const Engine::Resources shipped(assets.Path());
    const nlohmann::json authored = Lumenrun::SettingsAssets::LoadJson(
        [&shipped](const std::string& path) { return shipped.LoadText(path); }, "SoundEngine");
    const float step = authored.at("PitchInrease").get<float>();
    // With a step of zero both passes would have the same pitch and the test would prove nothing.
    ASSERT_GT(step, 0.0f);
    std::map<int32_t, float> pitchOfPass;
    const auto watch = [&] {
        Engine::GameObject* play = context->Find("GameController");
        auto* sound = play != nullptr ? play->GetComponent<Lumenrun::SoundEngine>() : nullptr;
        // Each frame overwrites its pass's entry, so the map ends with the last pitch seen in
        // every pass.
        if (sound != nullptr && sound->IsPlaying())
            pitchOfPass[sound->LoopCounter()] = sound->SongSource()->Player().pitch();
    };
    const AutoplayOutcome out = Play("tone", AutoplayOptions{}, watch);
    ASSERT_FALSE(out.error) << *out.error;
    // Checked before indexing, because operator[] would quietly insert a pitch of 0 for a pass
    // that was never reached.
    ASSERT_TRUE(pitchOfPass.contains(1)) << "the run reached the second pass";
    EXPECT_FLOAT_EQ(pitchOfPass[0], 1.0f);
    EXPECT_NEAR(pitchOfPass[1], 1.0f + step, 1e-5f);
}

// A second chance on a tile 0.4 s before the clip's end: the fall's fade-out plays over the wrap,
// yet the music comes back at the tile with the hero and the run goes on through the next pass.
TEST_F(PlaySceneTest, SecondChanceAcrossTheClipsEndKeepsMusicAndHeroTogether) {
    Lumenrun::Session::Instance().AdditionalLoopCount = 1;
    std::ofstream map(assets / "Maps" / "edge.csv");
    map << "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    // Notes 0 to 27 fall every 0.5 s from 1.0 to 14.5 s, one per beat at 120 beats a minute; note
    // 28 stands alone at 15.6 s, close to the end of the 16 s clip.
    for (int i = 0; i <= 28; ++i)
        map << "0,Single,False,False," << (i < 28 ? 1.0 + 0.5 * i : 15.6) << ",60,0," << i << ',' << i + 1
            << '\n';
    // Closing flushes the map, which must be complete before Play loads it.
    map.close();
    std::ofstream(assets / "Content.csv", std::ios::app)
        << "\n\"Edge;Tester\",4,False,False,edge,120,,SCORE,0,tone,edge,320,50";

    int asks = 0;
    context->Signals().Subscribe<Lumenrun::SignalSecondChance>(
        this, [&](const Lumenrun::SignalSecondChance& s) {
            // The reply below is a signal of the same type and comes back to this handler; the
            // filter keeps it from being counted or answered again.
            if (s.Code != Lumenrun::SignalSecondChance::CODE_ASK) return;
            ++asks;
            context->Signals().Send(
                Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_CONTINUE));
        });
    float widestGap = 0;
    const auto watch = [&] {
        Engine::GameObject* play = context->Find("GameController");
        if (play == nullptr) return;
        auto* controller = play->GetComponent<Lumenrun::GameController>();
        auto* sound = play->GetComponent<Lumenrun::SoundEngine>();
        // The gap is measured only while the hero runs: during a fall the music fades and the two
        // are expected to part.
        if (controller == nullptr || sound == nullptr || !controller->IsWasPlaying() ||
            controller->IsDying() || controller->IsDeath())
            return;
        const float step = Common::InstanceBox::Get<Lumenrun::GameSettings>()->PlatformStep;
        // Turns the music's position into a lane distance at the song's 120 beats a minute, so it
        // can be compared directly with the hero's z.
        const float songZ = Lumenrun::GameController::DistanceAt(sound->GetAudioPosition(), step, 120);
        widestGap = std::max(widestGap, std::fabs(songZ - controller->HeroTransform()->Position().z));
    };
    const AutoplayOutcome out = Play("edge", AutoplayOptions{1.0f, 0.97f}, watch);
    // The handler refers to locals of this test while the context lives on until TearDown, so it
    // is removed before they go.
    context->Signals().UnregisterAll(this);
    ASSERT_FALSE(out.error) << *out.error;
    // A single offer shows that the planned miss happened and that the hero didn't fall again
    // after coming back.
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(out.result["levelProgress"], 100);
    EXPECT_EQ(out.result["deathChallenge"], "finish_level");
    // Within a beat (the music is heard a little after it restarts), not a song apart.
    EXPECT_LT(widestGap, Common::InstanceBox::Get<Lumenrun::GameSettings>()->PlatformStep)
        << "lane units between the music's distance and the hero";
}

TEST_F(PlaySceneTest, SongWithoutNoteMapIsRejected) {
    // The rejection has to end the run as well as set the error, because Play with its default
    // limit expects `done`.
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
    // With no bot there is no outcome to wait for, so the loop polls the input controller until
    // the song has loaded, for at most 60 s of real time.
    while (!input->IsLoaded() && std::chrono::steady_clock::now() < deadline) {
        context->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(input->IsLoaded());
    Engine::Transform& hero = context->FindWithTag("Hero")->transform();
    // Half a second of game time without a touch: the hero has to wait, and the position taken
    // afterwards is the baseline for the start check.
    for (int i = 0; i < 30; ++i) context->Step();
    const float zBefore = hero.Position().z;
    EXPECT_FALSE(input->IsFirstTap());

    Engine::EventSystem events(*context);
    const Engine::Vector2 centre{640, 360};
    events.Inject(Engine::InputEvent::Down(centre));
    events.Inject(Engine::InputEvent::Move({centre.x + 64, centre.y}));
    // Both events go out in one dispatch with no step between, so the press that starts the run
    // and the drag that steers are handled before the next frame; the checks below read the result
    // at once.
    events.Dispatch();
    EXPECT_TRUE(input->IsFirstTap());
    // A drag of 64 pixels moves the hero by 64 times the density scale, in lane units.
    EXPECT_NEAR(hero.Position().x, 64 * input->DensityScale(), 1e-4f);
    EXPECT_GT(hero.Position().x, 0.0f);

    for (int i = 0; i < 60; ++i) context->Step();
    EXPECT_GT(hero.Position().z, zBefore) << "the run did not start";
}

TEST_F(PlaySceneTest, FirstCatalogueSongIsTheCataloguesFirstLine) {
    // No scene is loaded here: the answer comes from the context alone.
    EXPECT_EQ(Glowdash::App::FirstCatalogueSong(*context), std::optional<std::string>("tone"));
}

// The colours and effects follow the song and the run (the hoops song is the catalogue's third).
TEST_F(PlaySceneTest, SongsThemeIsShownAndItsHueRangeColoursTheScene) {
    Lumenrun::BackgroundType expected{};
    // Index 2 is the third song, counted from zero. Looking the theme up in the settings keeps the
    // test valid when the authored assignment changes.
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
    // Stepping stops as soon as the controller is ready, so themes and colours are checked as they
    // were set up for the song, not after a run.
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
        // A theme's objects are active exactly when it is the chosen one, and its equalizers then
        // listen to the song's source; those of the other themes have no source at all.
        for (const Engine::GameObject* object : theme.OtherObjects)
            EXPECT_EQ(object->ActiveInHierarchy(), chosen) << Lumenrun::BackgroundTypeName(theme.Type);
        for (const Lumenrun::IEqualizer* equalizer : theme.Equalizers) {
            EXPECT_EQ(equalizer->gameObject().ActiveInHierarchy(), chosen);
            EXPECT_EQ(equalizer->AudioSource(), chosen ? song : nullptr);
        }
    }
    // Catches both a chosen type that no theme has and one that two themes share, which the checks
    // inside the loop would let through.
    EXPECT_EQ(shown, 1);

    auto* colors = play->GetComponent<Lumenrun::ColorController>();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->StartH(), 200);
    EXPECT_EQ(colors->EndH(), 260);
    ASSERT_FALSE(colors->Materials.empty());
    for (const Lumenrun::ColorizeMaterial& material : colors->Materials) {
        float h = 0, s = 0, v = 0;
        Engine::RGBToHSV(material.StartColor, h, s, v);
        // Hue comes back as 0 to 1, so 0.6 means 216 degrees. The bounds lie half a degree inside
        // 200 to 260, so a colour sitting on either end fails.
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
        // The first call comes after the first step, when the objects exist; it stores the
        // pointers and the starting gap that later frames are compared with.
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
        // `flew` latches on the first flight, so a MOVE state seen before any hoops doesn't count
        // as a landing.
        landedAfterFlight = landedAfterFlight || (flew && fx->CurrentState() == Lumenrun::FXSceneState::MOVE);
    });
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_NE(fx, nullptr);
    EXPECT_GE(factorMax, 2);
    // The highest factor the effects showed must be the same peak the run reports in its result.
    EXPECT_EQ(factorMax, out.result["multiplierMax"].get<int32_t>());
    EXPECT_GT(rateMax, 0.0f);
    EXPECT_TRUE(flew);
    EXPECT_FLOAT_EQ(lengthMax, static_cast<float>(fx->FlyLength));
    EXPECT_TRUE(landedAfterFlight);
    // The hero has to have travelled well down the lane, or an unchanged gap would merely mean
    // that nothing moved.
    EXPECT_GT(heroZ - startHeroZ, 20.0f);
    EXPECT_NEAR(gap, startGap, 0.01f);
}

// Every collected orb or hoop rings the orb bell the build rendered, from its start.
TEST_F(PlaySceneTest, CollectedOrbsRingTheBell) {
    // Signals are counted as they arrive, but the bell is judged once per frame: two orbs in one
    // frame take `collected` from 0 to 2 and add one to `collectingFrames`, and the bell can add
    // at most one to `rung`.
    int collected = 0, seen = 0, collectingFrames = 0, rung = 0;
    context->Signals().Subscribe<Lumenrun::SignalCollectable>(this, [&](const auto&) { ++collected; });
    const Engine::AudioPlayer* bell = nullptr;
    Engine::AudioClipPtr clip;
    const AutoplayOutcome out = Play("hoops", AutoplayOptions{}, [&] {
        if (bell == nullptr) {
            auto* sound = context->Find("GameController")->GetComponent<Lumenrun::SoundEngine>();
            bell = &sound->BellSource()->Player();
            clip = sound->DefaultOrbsBell;
        }
        if (collected == seen) return;
        seen = collected;
        ++collectingFrames;
        // A time under 0.1 s, about six frames, means the bell was started afresh for this pickup
        // and isn't still sounding from an earlier one.
        if (bell->isPlaying() && bell->clip() == clip && bell->time() < 0.1f) ++rung;
    });
    context->Signals().UnregisterAll(this);
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_TRUE(clip) << "the bell is set";
    EXPECT_GT(clip->length(), 0.3f);
    EXPECT_LT(clip->length(), 1.5f) << "a short bell";
    EXPECT_GE(out.result["orbs"].get<int32_t>(), 3);
    // Without a single pickup the equality below would hold as 0 == 0.
    EXPECT_GT(collectingFrames, 0);
    EXPECT_EQ(rung, collectingFrames) << "every frame that collected something rang the bell from its start";
}
