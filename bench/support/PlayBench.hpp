// A play scene of a 3-minute song of 360 notes (a generated tone, the level repeating without end)
// with one background theme, the bot steering, stepped with a fixed frame of 1/60 s: the
// benchmarks of whole play-scene frames share it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/PlayScene.hpp"
#include "core/BackgroundSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "gameplay/GameController.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "presentation/FXController.hpp"
#include "save/DataSaver.hpp"

namespace BenchSupport {

namespace fs = std::filesystem;

constexpr int kSongSeconds = 180;
constexpr int kRate = 11025;

class PlayBench {
public:
    explicit PlayBench(Lumenrun::BackgroundType theme)
        : root_(fs::temp_directory_path() / ("glowdash-game-bench-" + std::to_string(::getpid()))) {
        Engine::Log::SetConsoleEnabled(false);
        const fs::path assets = root_ / "assets";
        fs::create_directories(assets / "mp3");
        fs::create_directories(assets / "Maps");
        const fs::path real = Engine::Resources::DefaultRoot();
        fs::create_directory_symlink(real / "settings", assets / "settings");
        fs::create_symlink(real / "AudioMixer.json", assets / "AudioMixer.json");
        std::vector<float> tone(static_cast<std::size_t>(kSongSeconds) * kRate);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * static_cast<float>(
                                 std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate));
        Engine::WriteAudioFile((assets / "mp3" / "long.wav").string(), Engine::AudioFileFormat::Wav, 1, kRate,
                               tone);
        std::ofstream map(assets / "Maps" / "long.csv");
        map << "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
        for (int i = 0; i < 2 * (kSongSeconds - 1); ++i)
            map << "0,Single,False,False," << 0.5 + 0.5 * i << ',' << 60 + i % 7 << ",0," << i << ',' << i + 1
                << '\n';
        map.close();
        std::ofstream(assets / "Content.csv")
            << "0 Name, 1 Index, 2 MostPlayed, 3 IsTutorial, 4 SongId, 5 BPM, 6 DirectUrl, 7 PriceType, 8 "
               "PriceValue, 9 MainThemClip.name, 10 MapCSV.name, 11 StartH, 12 EndH\n"
            << "\"Long;Bench\",1,False,False,long,120,,SCORE,0,long,long,320,50";

        Engine::ContextOptions options;
        options.dataFolder = root_ / "data";
        options.assetsRoot = assets;
        options.fixedFrameSeconds = 1.0 / 60.0;
        options.seed = 1;
        context_ = std::make_unique<Engine::Context>(options);
        auto backgrounds = std::make_shared<Lumenrun::BackgroundSettings>();
        backgrounds->Backgrounds.push_back({0, theme});
        Common::InstanceBox::Add(backgrounds);
        Lumenrun::DataSaver::Install(root_ / "data");
        Lumenrun::Session::Instance().AdditionalLoopCount = -1;
        Glowdash::App::RegisterPlayScene(*context_, Glowdash::App::AutoplayOptions{}, &outcome_);
        Lumenrun::Session::Instance().SelectedSongId = "long";
        context_->LoadScene(Glowdash::App::PlaySceneName());
        context_->Scenes().ApplyPending();
        controller_ = context_->Find("GameController")->GetComponent<Lumenrun::GameController>();
        fx_ = context_->Find("GameController")->GetComponent<Lumenrun::FXController>();
        // The song loads on a worker thread.
        for (int i = 0; i < 20000 && !controller_->IsReady() && !outcome_.done; ++i) {
            context_->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 120; ++i) context_->Step();
    }
    ~PlayBench() {
        context_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    PlayBench(const PlayBench&) = delete;
    PlayBench& operator=(const PlayBench&) = delete;

    bool Playing() const { return controller_->IsReady() && !outcome_.done && !controller_->IsDeath(); }
    // The effects run with the song's theme.
    bool ShowsTheme(Lumenrun::BackgroundType theme) const {
        const Lumenrun::BackgroundConfig* shown = fx_ != nullptr ? fx_->TrackIndex2Background(0) : nullptr;
        return shown != nullptr && shown->Type == theme &&
               fx_->CurrentState() != Lumenrun::FXSceneState::NONE;
    }
    void Step() { context_->Step(); }
    Engine::Context& Context() { return *context_; }

private:
    fs::path root_;
    std::unique_ptr<Engine::Context> context_;
    Glowdash::App::AutoplayOutcome outcome_;
    Lumenrun::GameController* controller_ = nullptr;
    Lumenrun::FXController* fx_ = nullptr;
};

}  // namespace BenchSupport
