/*
 * Runs the menu screen in a headless engine and checks what its list holds, which song opens, what
 * plays and what ends in the save. Fixture tests prepare the catalogue, save, options and session
 * first, then call OpenMenu, which stores the save, loads the scene and refreshes the `list`
 * pointer. From there they send signals or call the controller, step frames until work such as
 * loading clips, importing or showing a video has answered, and read the result from the scene
 * tree, the save or the stored file. The session is a singleton, so a test that depends on one of
 * its values sets it. The progress bar test stands alone and needs no menu.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "core/Intent.hpp"
#include "menus/MenuFixture.hpp"
#include "menus/UITrackLoadScreen.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSaveFormat.hpp"
#include "services/Advertising.hpp"

namespace {

using Lumenrun::Price;
using Lumenrun::Session;
using Lumenrun::TrackItemType;
using MenuTesting::Song;

class MenuController : public MenuTesting::MenuFixture {
protected:
    std::vector<TrackItemType> Types() const {
        std::vector<TrackItemType> types;
        for (const auto& item : list->Data().List()) types.push_back(item.Type);
        return types;
    }
    // False means either that the path finds nothing or that the object or one of its parents is
    // inactive, so a mistyped path also satisfies an EXPECT_FALSE.
    bool Shown(const char* path) {
        Engine::GameObject* o = engine->Find(path);
        return o != nullptr && o->ActiveInHierarchy();
    }
    std::string Text(const char* path) {
        Engine::GameObject* o = engine->Find(path);
        auto* text = o != nullptr ? o->GetComponentInChildren<Engine::UI::Text>() : nullptr;
        return text != nullptr ? text->text : std::string("<none>");
    }
};

// The expected lists start with three NONE rows and the status bar, which puts the first track at
// index 4; LAST closes the list even when there are no songs.
constexpr TrackItemType N = TrackItemType::NONE, S = TrackItemType::STATUS_BAR, T = TrackItemType::TRACK,
                        L = TrackItemType::LAST;

TEST_F(MenuController, FirstLaunchOpensTheFirstSongAndStillBuildsTheList) {
    UseCatalogue({Song("one", Price::Type::SCORE, 0), Song("two", Price::Type::ORBS, 10)});
    // Subscribed before OpenMenu because the click is sent while the menu opens and would
    // otherwise be missed.
    MenuTesting::SignalRecorder heard(engine->Signals());
    OpenMenu();
    EXPECT_EQ(heard.clicked, std::vector<std::string>{"one"});
    // The test's own object shows the change: the menu works on the save that OpenMenu handed to
    // the store.
    EXPECT_EQ(save->LastPlayedSongId, "one");
    EXPECT_EQ(Session::Instance().SelectedSongId, "one");
    EXPECT_TRUE(Shown("MenuScreen/LoadingScreen"));
    EXPECT_EQ(Types(), (std::vector<TrackItemType>{N, N, N, S, T, T, L}));
}

TEST_F(MenuController, AnEmptyCatalogueOpensNothingAndShowsTheList) {
    UseCatalogue({});
    MenuTesting::SignalRecorder heard(engine->Signals());
    OpenMenu();
    EXPECT_TRUE(heard.clicked.empty());
    EXPECT_FALSE(Shown("MenuScreen/LoadingScreen"));
    EXPECT_EQ(Types(), (std::vector<TrackItemType>{N, N, N, S, L}));
}

TEST_F(MenuController, AnIntentOpensItsSongOnceAndUnknownIdsAreIgnored) {
    UseCatalogue({Song("one", Price::Type::SCORE, 0), Song("two", Price::Type::SCORE, 0)});
    // With "one" as the last played song, only the intent can be the reason that "two" opens.
    save->LastPlayedSongId = "one";
    auto intent = std::make_shared<Lumenrun::Intent>("open_track");
    intent->Add("song_id", std::string("two"));
    Session::Instance().Intent = intent;
    MenuTesting::SignalRecorder heard(engine->Signals());
    OpenMenu();
    EXPECT_EQ(heard.clicked, std::vector<std::string>{"two"});
    // The intent is used up; left in the session it would open the song again on the next visit.
    EXPECT_EQ(Session::Instance().Intent, nullptr);
    EXPECT_TRUE(heard.played.empty());  // no preview when the intent opens a song

    // A song id from an old save or another build: logged, and the menu stays as it is.
    for (const std::string& id : {std::string("gone"), std::string("user_7")}) {
        SCOPED_TRACE(id);
        Engine::LogCapture log;
        save->LastPlayedSongId = id;
        // Loaded without OpenMenu, which refreshes `menu` through the scene's builder but leaves
        // `list` pointing at the previous menu's adapter.
        engine->LoadScene("Menu");
        engine.Step(3);
        EXPECT_FALSE(Shown("MenuScreen/LoadingScreen"));
        EXPECT_FALSE(menu->CurrentPlayingSongId().has_value());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "not a song of this game, ignored: " + id));
        // The same unknown id sent as a click must neither change the scene nor raise the loading
        // screen.
        engine->Signals().Send(Lumenrun::SignalOnTrackClicked(id));
        engine.Step(3);
        EXPECT_EQ(Scene(), "Menu");
        EXPECT_FALSE(Shown("MenuScreen/LoadingScreen"));
    }
}

TEST_F(MenuController, OwnTracksComeFirstNamedByTheirFilesAndOpenAllContentUnlocksTheRest) {
    UseCatalogue({Song("free", Price::Type::SCORE, 0), Song("paid", Price::Type::ORBS, 300),
                  Song("video", Price::Type::ADS, 1)});
    save->LastPlayedSongId = "free";
    EXPECT_EQ(save->AddUserTrackSave("/music/My.Song.mp3", 120), "user_0");
    EXPECT_EQ(save->AddUserTrackSave("/music/Other.ogg", 100), "user_1");
    save->GetContentTrackSave("paid").StarsCount = 2;
    openAll = true;
    OpenMenu();
    const auto& items = list->Data().List();
    ASSERT_EQ(Types(), (std::vector<TrackItemType>{N, N, N, S, T, T, T, T, T, L}));
    EXPECT_EQ(items[4].TrackData.SongId, "user_0");
    // The name is the file name up to its first dot: "My.Song.mp3" gives "My", not "My.Song".
    EXPECT_EQ(items[4].TrackData.Name, "My");
    EXPECT_EQ(items[4].TrackData.BPM, 120);
    EXPECT_EQ(items[5].TrackData.Name, "Other");
    // Indexes 6 to 8 are the three catalogue songs, after four leading rows and two own tracks.
    for (std::size_t i = 6; i < 9; ++i) EXPECT_EQ(items[i].TrackData.Price, Price(Price::Type::SCORE, 0));
    // The catalogue itself keeps its prices.
    EXPECT_EQ(settings->Content->TrackPack[1].Price, Price(Price::Type::ORBS, 300));
    // Only rows on screen are bound, so "paid" must be scrolled into view before Row can find it.
    list->SetScrollOffset(400);
    engine.Step();
    ASSERT_NE(Row("paid"), nullptr);
    EXPECT_TRUE(Row("paid")->CardOpened->ActiveSelf());
    // Star images count from 0, so index 1 is the second star, lit by a StarsCount of 2.
    EXPECT_TRUE(Row("paid")->StarImages[1]->ActiveSelf());
}

TEST_F(MenuController, TheSkinsCounterCountsEachValidSkinOnce) {
    struct Case {
        std::vector<int32_t> purchased;
        int32_t number;
    };
    auto pack = std::make_shared<Lumenrun::SkinPack>();
    // Skins 0 and 1 cost nothing and count as owned; the other ten cost 100.
    for (int i = 0; i < 12; ++i)
        pack->skins.push_back({"s", "", "", Price(Price::Type::ORBS, i < 2 ? 0 : 100)});
    settings->SkinPack = pack;
    UseCatalogue({Song("one", Price::Type::SCORE, 0)});
    save->LastPlayedSongId = "one";
    OpenMenu();
    // The number is the two free skins plus each distinct paid index inside the pack. {5, 5} gives
    // 2 + 1 = 3, {0, 5} gives 3 because 0 is already counted as free, and {5, 12, -1} gives 3
    // because 12 and -1 lie outside 0 to 11.
    for (const Case& c :
         {Case{{5}, 3}, Case{{5, 5}, 3}, Case{{0, 5}, 3}, Case{{5, 12, -1}, 3}, Case{{}, 2}}) {
        save->PurchasedSkins = c.purchased;
        menu->UpdateSkinsCounter();
        EXPECT_EQ(list->SkinsNumber(), c.number);
        EXPECT_EQ(list->SkinsTotal(), 12);
    }
    engine.Step();
    // The last case bought nothing, hence 2 of 12.
    EXPECT_EQ(Text("MenuScreen/TrackList/RowStatusBar/StatusBar/ButtonSkins/TextSkins"), "2/12");
}

TEST_F(MenuController, APreviewThatArrivesForAnotherSongIsDropped) {
    save->LastPlayedSongId = "first_light";
    OpenMenu();
    ASSERT_TRUE(Steps(50, [&] { return menu->AudioSource->Player().isPlaying(); }));
    // Two songs asked for at once: whichever clip comes first, the second song plays.
    engine->Signals().Send(Lumenrun::SignalOnTrackPlay{"neon_tide"});
    engine->Signals().Send(Lumenrun::SignalOnTrackPlay{"crystal_steps"});
    auto playing = [&](const char* song) {
        const auto& clip = menu->AudioSource->Player().clip();
        return clip != nullptr && clip->name().find(song) != std::string::npos;
    };
    ASSERT_TRUE(Steps(500, [&] { return playing("crystal_steps"); }));
    // The result is dropped on purpose: this only gives a late clip 100 frames to take over, and
    // the next check decides.
    Steps(100, [&] { return playing("neon_tide"); });  // the first song's answer, if it comes later
    EXPECT_TRUE(playing("crystal_steps")) << menu->AudioSource->Player().clip()->name();
    EXPECT_EQ(menu->CurrentPlayingSongId(), "crystal_steps");
    engine->Signals().Send(Lumenrun::SignalOnTrackPause{"crystal_steps"});
    EXPECT_FALSE(menu->AudioSource->Player().isPlaying());
    EXPECT_FALSE(menu->CurrentPlayingSongId().has_value());

    // Asked for and paused before it came: the clip that comes is not played.
    engine->Signals().Send(Lumenrun::SignalOnTrackPlay{"neon_tide"});
    engine->Signals().Send(Lumenrun::SignalOnTrackPause{"neon_tide"});
    // Expects the full wait to run out: a clip starting at any of the 150 frames fails the test.
    EXPECT_FALSE(Steps(150, [&] { return menu->AudioSource->Player().isPlaying(); }));
}

TEST_F(MenuController, ComingBackScrollsToTheSongAndWithoutPreviewsToTheLastPlayedOne) {
    for (bool previews : {true, false}) {
        SCOPED_TRACE(previews);
        save->LastPlayedSongId = "afterburner";
        Session::Instance().PlaybackInMenu = previews;
        engine->Prefs().SetString("lastLoadedScene", "GameScene");
        // A single frame, so that the offset is read before the scrolling starts.
        OpenMenu(1);
        EXPECT_EQ(list->ScrollOffset(), 0);
        // Frames of 0.1 s make this 3 s, longer than the 2 s that the delay and the scrolling take
        // together.
        engine.Step(30);  // 0.5 s, then 1.5 s of scrolling
        EXPECT_GT(list->ScrollOffset(), 0);
        EXPECT_EQ(list->ScrollOffset(), list->MaxScrollOffset());  // the last song: the list's end
        ASSERT_NE(Row("afterburner"), nullptr);
    }
}

// Clicks every half second for 20 s.
void WriteClicks(const std::filesystem::path& file) {
    const int rate = 44100;
    std::vector<float> data(static_cast<std::size_t>(20 * rate), 0.0f);
    // Clicks start at 0.05 s and the last at 19.55 s, 40 in all at 120 a minute. Each lasts 400
    // samples, about 9 ms, so the last ends near sample 862,555 of 882,000 and no write leaves the
    // buffer.
    for (double t = 0.05; t < 19.9; t += 0.5)
        for (int i = 0; i < 400; ++i)
            data[static_cast<std::size_t>(std::lround(t * rate) + i)] =
                static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 1500.0 * i / rate));
    Engine::WriteAudioFile(file.string(), Engine::AudioFileFormat::Wav, 1, rate, data);
}

TEST_F(MenuController, ImportingAFileAddsItOnceAndOpensIt) {
    save->LastPlayedSongId = "first_light";
    const auto file = engine.DataFolder() / "Beat.One.wav";
    WriteClicks(file);
    OpenMenu();
    MenuTesting::SignalRecorder heard(engine->Signals());
    engine->Signals().Send(Lumenrun::SignalUserTrackSelectResponse{file.string()});
    // Read before any frame is stepped: the panel must change while the signal is being handled.
    EXPECT_EQ(Text("MenuScreen/ImportingPanel"), "Importing...");
    EXPECT_EQ(Session::Instance().AudioFilename, file.string());
    ASSERT_TRUE(Steps(100, [&] { return !heard.clicked.empty(); }));
    EXPECT_EQ(heard.clicked, std::vector<std::string>{"user_0"});
    ASSERT_EQ(save->UserTracks.size(), 1u);
    EXPECT_GT(save->GetUserTrackSave("user_0").BPM, 0);
    EXPECT_FALSE(Shown("MenuScreen/ImportingPanel"));

    // The same file again (written another way) opens that track; nothing is added.
    engine->LoadScene("Menu");
    engine.Step(2);
    // The recorder listens on the engine's bus and outlives the scene, so the first import's click
    // has to be cleared.
    heard.clicked.clear();
    // The extra "." changes the path's text but not the file, so comparing the raw strings would
    // add a second track.
    menu->ImportFile((engine.DataFolder() / "." / "Beat.One.wav").string());
    EXPECT_EQ(heard.clicked, std::vector<std::string>{"user_0"});
    EXPECT_EQ(save->UserTracks.size(), 1u);
}

TEST_F(MenuController, ImportErrorIsDismissedByATapOrAfterItsTime) {
    save->LastPlayedSongId = "first_light";
    const auto file = engine.DataFolder() / "broken.mp3";
    // The temporary stream closes at the end of this statement, which puts the text on disk before
    // the import reads it.
    std::ofstream(file) << "not audio";
    OpenMenu();
    for (bool tap : {true, false}) {
        SCOPED_TRACE(tap);
        menu->ImportFile(file.string());
        ASSERT_TRUE(Steps(30, [&] { return Text("MenuScreen/ImportingPanel") == "Error importing"; }));
        EXPECT_TRUE(Shown("MenuScreen/ImportingPanel"));
        if (tap) {
            menu->DismissImportError();
        } else {
            // At 0.1 s a frame, 24 frames are 2.4 s and the message must still stand; two more
            // make 2.6 s, just past its 2.5 s.
            engine.Step(24);
            EXPECT_TRUE(Shown("MenuScreen/ImportingPanel"));
            engine.Step(2);  // 2.5 s after the error
        }
        EXPECT_FALSE(Shown("MenuScreen/ImportingPanel"));
        EXPECT_EQ(save->UserTracks.size(), 0u);
    }
}

TEST_F(MenuController, AVideoAnsweredAfterTheMenuIsGoneStillRewardsButNavigatesNowhere) {
    UseCatalogue({Song("one", Price::Type::SCORE, 0), Song("video", Price::Type::ADS, 1)});
    save->LastPlayedSongId = "one";
    // Called before OpenMenu because it clears SkipVideos in the options that the scene's builder
    // reads. The services object survives scene loads and serves both passes.
    EnableAds();
    engine->Scenes().Register("Elsewhere", [](Engine::Context& ctx) { ctx.CreateGameObject("Elsewhere"); });
    const int32_t orbs = save->Orbs;
    for (bool unlock : {false, true}) {
        SCOPED_TRACE(unlock ? "unlock" : "orbs");
        OpenMenu();
        ASSERT_TRUE(Steps(150, [] { return Lumenrun::Advertising::IsRewardedVideoLoaded(); }));
        if (unlock)
            engine->Signals().Send(
                Lumenrun::SignalShowRewardedVideo{Lumenrun::RewardType::TRACK, "video", 0});
        else
            menu->OnClickAddOrbs();
        // From here `menu` belongs to a scene that is gone, so the checks use the save and the
        // stored file.
        engine->LoadScene("Elsewhere");
        engine.Step(2);
        ASSERT_EQ(Scene(), "Elsewhere");
        // 170 frames of 0.1 s are 17 s, enough for the 15 s video and its answer.
        engine.Step(170);  // the video runs to its end (15 s) and answers
        EXPECT_EQ(Scene(), "Elsewhere");
    }
    // Two videos ran but the orbs grew by one reward: the second pass pays with the unlocked track
    // instead.
    EXPECT_EQ(save->Orbs, orbs + settings->RewardBallCount);
    EXPECT_TRUE(save->GetContentTrackSave("video").IsOpened);
    // Decoding the file shows that the reward was also written to disk with the menu gone.
    const auto stored = Lumenrun::DataSaveFormat::Decode(
        Engine::FileSystem::ReadBytes(engine.DataFolder() / "game_data_v3_DataSave"));
    EXPECT_EQ(stored.Orbs, orbs + settings->RewardBallCount);
    EXPECT_TRUE(stored.ContentTracks->Find("video")->IsOpened);
}

TEST(UIProgressBarH, ClampsAndSetsTheBarsWidth) {
    TestSupport::HeadlessEngine engine;
    auto& bar = engine->CreateGameObject("Bar");
    auto& rect = bar.AddComponent<Engine::UI::RectTransform>();
    rect.SizeDelta = {0, 14};
    auto& progress = engine->CreateGameObject("Progress").AddComponent<Lumenrun::UIProgressBarH>();
    progress.ProgressBar = &bar;
    // The width is the value held to 0..1 times 1000, so 0.25 gives 250 and 2 gives 1000. NaN
    // compares false with everything and can slip through a plain range check, hence its own case,
    // which must give 0. The height has to stay 14 throughout.
    for (auto [value, width] : {std::pair{0.25f, 250.0f}, {-1.0f, 0.0f}, {2.0f, 1000.0f}, {NAN, 0.0f}}) {
        progress.SetValue(value);
        EXPECT_EQ(rect.SizeDelta.x, width) << value;
        EXPECT_EQ(rect.SizeDelta.y, 14);
    }
}

}  // namespace
