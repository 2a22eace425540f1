// The menu screen in a headless engine: the built-in settings (or a catalogue given by the test),
// a save store over the engine's data folder, the screen built as the scene "Menu" and a stand-in
// play scene "GameScene".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/PlayScene.hpp"
#include "core/ContentPack.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "menus/MainMenuListAdapter.hpp"
#include "menus/MenuController.hpp"
#include "menus/MenuItem2Script.hpp"
#include "menus/MenuScreen.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaver.hpp"
#include "services/AdHelper.hpp"
#include "services/AnalyticService.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

namespace MenuTesting {

inline Lumenrun::TrackData Song(const std::string& id, Lumenrun::Price::Type type, int32_t value,
                                bool mostPlayed = false) {
    Lumenrun::TrackData song;
    song.SongId = id;
    song.Name = "Artist " + id + ";Title " + id;
    song.Price = Lumenrun::Price(type, value);
    song.MostPlayed = mostPlayed;
    return song;
}

struct SignalRecorder {
    explicit SignalRecorder(Engine::SignalBus& bus) {
        bus.Subscribe<Lumenrun::SignalOnTrackClicked>(
            this, [this](const Lumenrun::SignalOnTrackClicked& s) { clicked.push_back(s.SelectedSongId); });
        bus.Subscribe<Lumenrun::SignalOnTrackPlay>(
            this, [this](const Lumenrun::SignalOnTrackPlay& s) { played.push_back(s.SongId); });
        bus.Subscribe<Lumenrun::SignalShowToast>(
            this, [this](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
    }
    std::vector<std::string> clicked, played, toasts;
};

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Glowdash::App::EnsurePlayServices(*engine);
        settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        Lumenrun::DataSaver::Install(engine.DataFolder());
        save = std::make_shared<Lumenrun::DataSave>();
        engine->Scenes().Register("Menu", [this](Engine::Context& ctx) {
            menu = &Lumenrun::BuildMenuScreen(ctx, options);
            menu->IsOpenAllContent = openAll;
        });
        engine->Scenes().Register("GameScene", [](Engine::Context& ctx) { ctx.CreateGameObject("Game"); });
    }

    // Replaces the catalogue with these songs (numbered from 1).
    void UseCatalogue(std::vector<Lumenrun::TrackData> songs) {
        auto pack = std::make_shared<Lumenrun::ContentPack>();
        int32_t index = 1;
        for (auto& song : songs) song.Index = index++;
        pack->TrackPack = std::move(songs);
        settings->Content = pack;
    }

    // Saves `save` (the store then answers it to the menu) and opens the menu.
    void OpenMenu(int frames = 2) {
        Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
        engine->LoadScene("Menu");
        engine.Step(frames);
        list = menu->MenuListAdapter;
    }

    std::string Scene() { return engine->ActiveSceneName(); }

    // The bound row of a song, or null when it is not on screen.
    Lumenrun::MenuItem2Script* Row(const std::string& songId) {
        Engine::GameObject* row = engine->Find("MenuScreen/TrackList/Track_" + songId + "/TrackItem");
        return row != nullptr ? row->GetComponent<Lumenrun::MenuItem2Script>() : nullptr;
    }

    // Steps frames (giving worker threads a moment each) until `done`.
    bool Steps(int frames, const std::function<bool()>& done) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // The ad mediator over the local ad network (videos answer as the stand-in ad network does);
    // videos are then shown, not skipped.
    void EnableAds() {
        auto& object = engine->CreateGameObject("Services");
        engine->Objects().DontDestroyOnLoad(object);
        auto& manager = object.AddComponent<Lumenrun::GameInitialManager>();
        object.AddComponent<Kelmora::Utils::AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution())
            .isShowDebugLog = false;
        auto& ads = object.AddComponent<Kelmora::Utils::AdHelper>(h.sdks->AdNetwork());
        manager.SetSettingJson(R"({"ironsrc_android_key": "local-key"})");
        manager.InitSettingDataFromJson();
        engine.Step();
        ads.Initialize(manager.InitSettingData()->ironsrc_android_key, &h.sdks->Tracker());
        options.SkipVideos = false;
    }

    TestSupport::ServicesHarness h{0.1};
    TestSupport::HeadlessEngine& engine = h.engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
    std::shared_ptr<Lumenrun::DataSave> save;
    Lumenrun::MenuScreenOptions options{"1", true, {}, [](const std::string&) {}};
    bool openAll = false;
    Lumenrun::MenuController* menu = nullptr;
    Lumenrun::MainMenuListAdapter* list = nullptr;
};

}  // namespace MenuTesting
