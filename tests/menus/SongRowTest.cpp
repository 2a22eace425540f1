/*
 * Checks one song row of the menu: which card it shows, its texts and stars, and what its buttons
 * send and save. The fixture puts a single TrackItemViewsHolder on a canvas, and Bind feeds it a
 * song plus an optional save record. The tests then read the row's objects, call its click
 * handlers and compare the signals heard, the shared save and the file on disk. A catalogue has to
 * be in place before a song is taken from settings, and a row is bound again after the save behind
 * it changes.
 */
#include <gtest/gtest.h>

#include "menus/MenuFixture.hpp"
#include "menus/MenuItemUniversal.hpp"
#include "menus/TrackItemViewsHolder.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSaveFormat.hpp"

namespace {

using Lumenrun::ContentTrackSave;
using Lumenrun::MenuItem2Script;
using Lumenrun::Price;
using Lumenrun::TrackItemModel;
using Lumenrun::TrackItemViewsHolder;
using MenuTesting::Song;

// Song rows bound on their own, as the list and the finish screen bind them.
class SongRow : public MenuTesting::MenuFixture {
protected:
    // The base SetUp comes first because the save, settings and engine used below belong to the
    // base fixture. The save is registered and written to disk before the row is created.
    void SetUp() override {
        MenuFixture::SetUp();
        Common::InstanceBox::Add(save);
        Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
        auto& canvas = engine->CreateGameObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>().ReferenceResolution = {1280, 720};
        canvas.AddComponent<Engine::UI::RectTransform>();
        holder = TrackItemViewsHolder::Create(*engine, canvas.transform());
        engine.Step();
    }

    // Tests keep the returned reference across later calls, so it must stay the same row object
    // after a rebind. A null record means the song has no save entry.
    MenuItem2Script& Bind(const Lumenrun::TrackData& song, const Lumenrun::TrackSave* record) {
        holder->Bind(TrackItemModel(song, record));
        return holder->TrackRow();
    }

    // A missing object counts as hidden, so callers can pass optional parts of the row without a
    // check.
    static bool Shown(const Engine::GameObject* o) { return o != nullptr && o->ActiveSelf(); }
    // Visible cards are joined with a plus sign, so two at once give "opened+ads" and none gives
    // an empty string. Either one fails a comparison with a single name, which makes one check
    // cover all four cards.
    static std::string CardOf(const MenuItem2Script& row) {
        std::string cards;
        for (auto [object, name] : {std::pair{row.CardOpened, "opened"},
                                    {row.CardLockedProgress, "progress"},
                                    {row.CardLockedOrbs, "orbs"},
                                    {row.CardLockedAds, "ads"}})
            if (Shown(object)) cards += cards.empty() ? name : std::string("+") + name;
        return cards;
    }
    static int StarsShown(const MenuItem2Script& row) {
        int n = 0;
        for (auto* star : row.StarImages) n += Shown(star) ? 1 : 0;
        return n;
    }

    std::unique_ptr<TrackItemViewsHolder> holder;
};

TEST_F(SongRow, StateFollowsPriceOpenedAndTheEarlierSongsStars) {
    struct Case {
        Price::Type type;
        int32_t value;
        bool opened;
        int32_t earlierStars;  // of "base", the SCORE song before
        std::string card;
    };
    // A value of 0 opens the song for all three price types, and the opened flag wins over any
    // price. Earlier stars count only for SCORE: value 1 goes from "progress" to "opened" with one
    // star on "base", while ORBS 300 and ADS 1 stay locked even with three.
    const std::vector<Case> cases = {
        {Price::Type::SCORE, 0, false, 0, "opened"}, {Price::Type::SCORE, 1, false, 0, "progress"},
        {Price::Type::SCORE, 1, false, 1, "opened"}, {Price::Type::SCORE, 1, true, 0, "opened"},
        {Price::Type::ORBS, 0, false, 0, "opened"},  {Price::Type::ORBS, 300, false, 3, "orbs"},
        {Price::Type::ORBS, 300, true, 0, "opened"}, {Price::Type::ADS, 0, false, 0, "opened"},
        {Price::Type::ADS, 1, false, 3, "ads"},      {Price::Type::ADS, 1, true, 0, "opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Price::TypeName(c.type)) + " " + std::to_string(c.value) +
                     (c.opened ? " opened" : "") + " earlier stars " + std::to_string(c.earlierStars));
        UseCatalogue({Song("base", Price::Type::SCORE, 0), Song("song", c.type, c.value)});
        save->GetContentTrackSave("base").StarsCount = c.earlierStars;
        ContentTrackSave& record = save->GetContentTrackSave("song");
        // The save outlives a single case, so the record is reset; otherwise IsOpened from one
        // case would leak into the next.
        record = ContentTrackSave{};
        record.SongId = "song";
        record.IsOpened = c.opened;
        // Stars and score are set for locked cases too, so the check for 0 stars shows that a
        // locked row hides them rather than having none.
        record.StarsCount = 2;
        record.Score = 1234;
        const MenuItem2Script& row = Bind(settings->Content->TrackPack[1], &record);
        EXPECT_EQ(CardOf(row), c.card);
        EXPECT_EQ(StarsShown(row), c.card == "opened" ? 2 : 0);
        if (c.card == "opened") {
            EXPECT_EQ(row.TextBestScore->text, "1234");
        }
        if (c.card == "orbs") {
            EXPECT_EQ(row.TextOrbsPrice->text, "300");
        }
    }
}

TEST_F(SongRow, TitlesOwnTracksAndTheLockedSongsHint) {
    UseCatalogue({Song("base", Price::Type::SCORE, 0), Song("next", Price::Type::SCORE, 1)});
    Lumenrun::TrackData two = Song("two", Price::Type::SCORE, 0);
    two.Name = "Artist;Title";
    MenuItem2Script& row = Bind(two, nullptr);
    EXPECT_EQ(row.TextTitle->text, "Title");
    EXPECT_EQ(row.TextArtist->text, "Artist");
    // Only a name with exactly one semicolon is split here. With two, the whole name becomes the
    // title, and the artist text must be cleared, not left at "Artist" from the previous bind.
    two.Name = "A;B;C";
    Bind(two, nullptr);
    EXPECT_EQ(row.TextTitle->text, "A;B;C");
    EXPECT_EQ(row.TextArtist->text, "");

    // An own track is always playable and titled by its file name.
    Lumenrun::UserTrackSave own;
    own.SongId = "user_0";
    own.StarsCount = 1;
    Lumenrun::TrackData ownSong;
    ownSong.SongId = "user_0";
    ownSong.Name = "My";
    Bind(ownSong, &own);
    EXPECT_EQ(CardOf(row), "opened");
    EXPECT_EQ(row.TextTitle->text, "My");
    EXPECT_EQ(StarsShown(row), 1);

    // The locked song names the song to pass; once that has a star, it plays without buying.
    MenuTesting::SignalRecorder heard(engine->Signals());
    ContentTrackSave& next = save->GetContentTrackSave("next");
    Bind(settings->Content->TrackPack[1], &next);
    ASSERT_EQ(CardOf(row), "progress");
    row.OnClickLockedItem();
    EXPECT_EQ(heard.toasts, std::vector<std::string>{"Pass Artist base;Title base"});
    // The record of "next" is left untouched: its card changes only because the star count of
    // "base" is read again on the next bind.
    save->GetContentTrackSave("base").StarsCount = 1;
    Bind(settings->Content->TrackPack[1], &next);
    EXPECT_EQ(CardOf(row), "opened");
}

TEST_F(SongRow, BuyingWithOrbsChargesOnceAndOnlyWithEnough) {
    UseCatalogue({Song("base", Price::Type::SCORE, 0), Song("gold", Price::Type::ORBS, 300)});
    MenuTesting::SignalRecorder heard(engine->Signals());
    ContentTrackSave& record = save->GetContentTrackSave("gold");
    MenuItem2Script& row = Bind(settings->Content->TrackPack[1], &record);

    // One orb below the price of 300 is refused: nothing is charged, and a toast is sent instead
    // of a click.
    save->Orbs = 299;
    row.OnClickBuyOrbs();
    EXPECT_EQ(save->Orbs, 299);
    EXPECT_FALSE(record.IsOpened);
    EXPECT_EQ(heard.toasts, std::vector<std::string>{"Not enough ORBS"});
    EXPECT_TRUE(heard.clicked.empty());

    save->Orbs = 300;
    row.OnClickBuyOrbs();
    row.OnClickBuyOrbs();  // a double tap before the scene changes
    EXPECT_EQ(save->Orbs, 0);
    EXPECT_TRUE(record.IsOpened);
    // Both taps report the song, but only the first pays: 300 - 300 leaves 0. Had the second tried
    // to pay again, it would have added another "Not enough ORBS" toast, so the toast count stays
    // at 1.
    EXPECT_EQ(heard.clicked, (std::vector<std::string>{"gold", "gold"}));
    EXPECT_EQ(heard.toasts.size(), 1u);
    // Paid and saved: the file has it too.
    const auto stored = Lumenrun::DataSaveFormat::Decode(
        Engine::FileSystem::ReadBytes(engine.DataFolder() / "game_data_v3_DataSave"));
    EXPECT_EQ(stored.Orbs, 0);
    EXPECT_TRUE(stored.ContentTracks->Find("gold")->IsOpened);
}

TEST_F(SongRow, PreviewButtonSwitchesAndPausesAndDoesNothingWithPreviewsOff) {
    UseCatalogue({Song("a", Price::Type::SCORE, 0), Song("b", Price::Type::SCORE, 0)});
    MenuTesting::SignalRecorder heard(engine->Signals());
    std::vector<std::string> paused;
    // The handler captures the local list by reference, so it has to be unsubscribed before the
    // test body ends.
    engine->Signals().Subscribe<Lumenrun::SignalOnTrackPause>(
        this, [&](const Lumenrun::SignalOnTrackPause& s) { paused.push_back(s.SongId); });
    MenuItem2Script& row = Bind(settings->Content->TrackPack[0], nullptr);
    row.OnClickPlayMusic();
    EXPECT_EQ(heard.played, std::vector<std::string>{"a"});
    EXPECT_TRUE(row.IsPlaying());  // the row hears its own preview start
    row.OnClickPlayMusic();
    EXPECT_EQ(paused, std::vector<std::string>{"a"});
    EXPECT_FALSE(row.IsPlaying());
    // A preview of another song must not mark this row as playing.
    engine->Signals().Send(Lumenrun::SignalOnTrackPlay{"b"});
    EXPECT_FALSE(row.IsPlaying());

    Lumenrun::Session::Instance().PlaybackInMenu = false;
    // Cleared so that the "a" from the first click is not taken for a new preview.
    heard.played.clear();
    holder->Bind(TrackItemModel(settings->Content->TrackPack[0], nullptr), "a");
    EXPECT_FALSE(row.IsPlaying());
    row.OnClickPlayMusic();
    EXPECT_TRUE(heard.played.empty());
    engine->Signals().Unsubscribe<Lumenrun::SignalOnTrackPause>(this);
}

TEST_F(SongRow, TheFinishScreensRowsHideTheDish) {
    UseCatalogue({Song("a", Price::Type::SCORE, 0)});
    Bind(settings->Content->TrackPack[0], nullptr);
    holder->ShowPreviewDish(false);
    EXPECT_EQ(holder->root->Name(), "Track_a");
    // The dish must still exist under the row, only inactive; a removed object would fail the null
    // check.
    const Engine::Transform* dish = holder->root->transform().Find("TrackItem/buttonPlayTrack");
    ASSERT_NE(dish, nullptr);
    EXPECT_FALSE(dish->gameObject().ActiveSelf());
    EXPECT_NE(engine->Find("Canvas/Track_a/TrackItem/TextTitle"), nullptr);
}

}  // namespace
