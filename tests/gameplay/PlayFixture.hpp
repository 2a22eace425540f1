// A headless play object for the game controller: the real block track and controller over a
// scripted sound engine (the music position is set by the test) and recording colour/effects
// controllers; a one-song catalogue whose note map lives in a temporary assets folder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/TrackViews.hpp"
#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/SettingsAssets.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/Pool.hpp"
#include "platform/engine/Context.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"

namespace PlayTest {

class ScriptedSound : public Lumenrun::IPlaySound {
public:
    bool clip = true;
    float length = 20.0f;
    float position = 0.0f;
    bool playing = false;
    int32_t loops = 0;
    float pitch = 1.0f;
    bool perfectLine = false;
    int32_t stops = 0;

    void Load(const std::string& /*songId*/, int32_t /*bpm*/, std::function<void()> endLoading) override {
        endLoading();
    }
    // The clip a content-tool song handed over.
    Engine::AudioClipPtr givenClip;
    void LoadClip(Engine::AudioClipPtr given, int32_t /*bpm*/, std::function<void()> endLoading) override {
        givenClip = std::move(given);
        length = givenClip ? givenClip->length() : 0.0f;
        clip = givenClip != nullptr;
        endLoading();
    }
    bool HasClip() const override { return clip; }
    void Play() override { playing = true; }
    void Stop(float /*duration*/) override {
        playing = false;
        ++stops;
    }
    void SetTime(float trackTime) override { position = trackTime; }
    void SetAudioPosition(float time) override { position = time; }
    float GetAudioPosition() const override { return position; }
    float GetAudioLength() const override { return clip ? length : 0.0f; }
    bool IsPlaying() const override { return playing; }
    void SetIsPerfectLine(bool perfect) override { perfectLine = perfect; }
    int32_t LoopCounter() const override { return loops; }
    float Pitch() const override { return pitch; }
    void Pause() override { playing = false; }
    void Resume() override { playing = true; }
};

class RecordingFx : public Lumenrun::IPlayColors, public Lumenrun::IPlayEffects {
public:
    bool perfect = false;
    float perfectFactor = 0.0f;
    Lumenrun::FXSceneState state = Lumenrun::FXSceneState::MOVE;

    void Init(int32_t /*startH*/, int32_t /*endH*/) override {}
    void SetIsPerfect(bool value) override { perfect = value; }
    void TurnOnBackground(int32_t /*trackIndex*/) override {}
    void TurnOnBackgroundEffects(int32_t /*trackIndex*/) override {}
    void SetFxState(Lumenrun::FXSceneState value) override { state = value; }
    void SetPerfectFactor(float factor) override { perfectFactor = factor; }
};

// 'P' tile at x 0, 'F' fake tile (decoy at x -2), 'o' orb; block i at z = i x spacing.
inline std::vector<Lumenrun::LevelBlockPtr> Blocks(const std::string& kinds, float spacing) {
    using Lumenrun::BlockType;
    std::vector<Lumenrun::LevelBlockPtr> out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto b = std::make_shared<Lumenrun::LevelBlock>();
        b->Position = {0, 0, static_cast<float>(i) * spacing};
        b->StartPosition = b->Position;
        if (kinds[i] == 'F') {
            b->Type = BlockType::FAKE;
            b->StartPosition.x = -2;
        } else if (kinds[i] == 'o') {
            b->Type = BlockType::ORB;
        }
        out.push_back(b);
    }
    return out;
}

class PlayScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    // Tempo 60 with PlatformStep 8: 8 lane units per second of music, one block per second.
    static constexpr float kSpacing = 8.0f;

    // Cases that build several scenes call TearDown and SetUp between them: each scene has a
    // fresh context, so nothing of the previous one's state is left.
    void SetUp() override {
        sound = ScriptedSound{};
        fx = RecordingFx{};
        rejected.clear();
        WriteAsset("Maps/song.csv",
                   "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n"
                   "0,Single,False,False,1,60,0,0,1\n0,Single,False,False,2,61,0,1,2\n");
        settings = std::make_shared<Lumenrun::GameSettings>();
        settings->JumpCurve = Engine::AnimationCurve({{0, 0}, {0.5f, 1}, {1, 0}});
        const Engine::Resources shipped(Engine::Resources::DefaultRoot());
        settings->Complexities = Lumenrun::SettingsAssets::LoadComplexityConfig(
            [&shipped](const std::string& path) { return shipped.LoadText(path); });
        settings->Content = std::make_shared<Lumenrun::ContentPack>();
        Lumenrun::TrackData song;
        song.Name = "Test;Band";
        song.SongId = "song";
        song.BPM = 60;
        song.MapCSVAssetName = "song";
        song.MainThemAssetName = "song";
        song.Price = Lumenrun::Price(Lumenrun::Price::Type::SCORE, 0);
        settings->Content->TrackPack.push_back(song);

        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        options.fixedFrameSeconds = kFrame;
        options.seed = 1;
        engine = std::make_unique<Engine::Context>(options);
        Common::InstanceBox::Add(settings);
        Common::InstanceBox::Add(std::make_shared<Lumenrun::Pool>());
        Lumenrun::DataSaver::Install(data.Path());

        Lumenrun::Session& s = Lumenrun::Session::Instance();
        s.SelectedSongId = "";
        s.AdditionalLoopCount = 0;
        s.CurrentPitch = 1.0f;
        s.GamesCounter = 0;
        s.GamesBetweenInterstitialAds = 1000;
    }

    void TearDown() override { engine.reset(); }

    void WriteAsset(const std::string& path, const std::string& text) {
        const auto file = assets.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Builds the hero and the play object; the controller loads "song" in Awake.
    Lumenrun::GameController& Build(const std::function<void(Lumenrun::GameController&)>& configure = {}) {
        Engine::GameObject& hero = engine->CreateGameObject("Hero");
        hero.SetTag("Hero");
        trackPoint = &Lumenrun::TrackViews::CreateTrackPoint(*engine);
        Engine::Template tmpl("Game", [&](Engine::GameObject& root) {
            auto& s = root.AddComponent<Lumenrun::KelSpawner>();
            Lumenrun::TrackViews::Assign(s, trackPoint);
            s.FrameSkipRate = 1;
            spawner = &s;
            auto& c = root.AddComponent<Lumenrun::GameController>();
            c.SongId = "song";
            c.soundEngine = &sound;
            c.colorController = &fx;
            c.fxController = &fx;
            c.OnRejected = [this](const std::string& error) { rejected = error; };
            if (configure) configure(c);
            controller = &c;
        });
        engine->Instantiate(tmpl);
        return *controller;
    }

    // Replaces the level built from the note map with `kinds`, then starts play.
    void Level(const std::string& kinds) {
        blocks = Blocks(kinds, kSpacing);
        spawner->PrepareLevel(controller->CurrentTrack(), sound.length, controller->Speed(), blocks);
        engine->Signals().Send(Lumenrun::SignalStartGame{});
    }

    // Plays on, frame by frame, with the hero at `heroX`, until the music reaches `seconds` or stops.
    void PlayTo(float seconds, float heroX) {
        for (int guard = 0; sound.playing && sound.position < seconds && guard < 100000; ++guard) {
            Step(heroX);
        }
    }
    void Step(float heroX) {
        Engine::Transform* hero = controller->HeroTransform();
        Engine::Vector3 p = hero->Position();
        hero->SetPosition({heroX, p.y, p.z});
        if (sound.playing) sound.position += static_cast<float>(kFrame);
        engine->Step();
    }
    void Wait(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) engine->Step();
    }
    Lumenrun::DataGameSession& Run() { return *controller->GameSession(); }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    std::unique_ptr<Engine::Context> engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    ScriptedSound sound;
    RecordingFx fx;
    Lumenrun::KelSpawner* spawner = nullptr;
    Lumenrun::TrackPointScript* trackPoint = nullptr;
    Lumenrun::GameController* controller = nullptr;
    std::vector<Lumenrun::LevelBlockPtr> blocks;
    std::string rejected;

    // `c` was refused with `error` before its level was built, and a first touch plays nothing.
    void ExpectRejectedBeforeTheLevel(Lumenrun::GameController& c, const std::string& error,
                                      const std::string& name) {
        EXPECT_NE(rejected.find(error), std::string::npos) << name << ": " << rejected;
        EXPECT_FALSE(c.IsReady()) << name;
        EXPECT_TRUE(spawner->LevelBlocks.empty()) << name;
        engine->Signals().Send(Lumenrun::SignalStartGame{});
        EXPECT_FALSE(sound.playing) << name;
        engine->Step();
    }
};

}  // namespace PlayTest
