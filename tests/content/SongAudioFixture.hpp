// A headless engine whose assets hold a few generated songs ("mp3/<name>.wav"), a registered
// GameSettings with a catalogue, and a component to run song loads on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/ContentPack.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"
#include "support/TempFolder.hpp"

namespace SongAudioTest {

// Runs the loading routines.
class Loader : public Engine::Component {};

class SongAudioScene {
public:
    explicit SongAudioScene(double frameSeconds = 0.25) {
        namespace fs = std::filesystem;
        const fs::path real = Engine::Resources::DefaultRoot();
        fs::create_directory_symlink(real / "settings", assets / "settings");
        fs::create_symlink(real / "AudioMixer.json", assets / "AudioMixer.json");
        fs::create_directory(assets / "mp3");

        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.assetsRoot = assets.Path();
        options.fixedFrameSeconds = frameSeconds;
        options.seed = 1;
        context = std::make_unique<Engine::Context>(options);

        settings = std::make_shared<Lumenrun::GameSettings>();
        settings->Content = std::make_shared<Lumenrun::ContentPack>();
        Common::InstanceBox::Add(settings);
        loader = &context->CreateGameObject("Loader").AddComponent<Loader>();
    }
    ~SongAudioScene() { context.reset(); }
    SongAudioScene(const SongAudioScene&) = delete;
    SongAudioScene& operator=(const SongAudioScene&) = delete;

    // A mono tone of `seconds` at 11025 Hz as the built-in audio "mp3/<name>.wav".
    std::filesystem::path AddShippedAudio(const std::string& name, double seconds) {
        const auto file = assets / "mp3" / (name + ".wav");
        Engine::WriteAudioFile(file.string(), Engine::AudioFileFormat::Wav, 1, 11025,
                               TestSupport::Tone(seconds, 440, 11025, 1));
        return file;
    }

    Lumenrun::TrackData& AddSong(const std::string& songId, const std::string& assetName,
                                 const std::string& url) {
        Lumenrun::TrackData track;
        track.Name = "Artist;" + songId;
        track.SongId = songId;
        track.BPM = 120;
        track.MainThemAssetName = assetName;
        track.DirectUrl = url;
        auto& pack = settings->Content->TrackPack;
        track.Index = static_cast<int32_t>(pack.size()) + 1;
        pack.push_back(track);
        return pack.back();
    }

    std::filesystem::path TracksFolder() const { return data / "tracks"; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) context->Step();
    }
    // Steps frames until `done` holds, letting worker threads run between frames; fails the test
    // after 20 s of waiting (a hang, not a timing check).
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not reached";
                return false;
            }
            context->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TestSupport::TempFolder data;
    TestSupport::TempFolder assets;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    std::unique_ptr<Engine::Context> context;
    Loader* loader = nullptr;
};

}  // namespace SongAudioTest
