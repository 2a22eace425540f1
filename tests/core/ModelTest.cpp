/*
 * Checks the plain data types of the game model without starting an engine. It covers the defaults
 * and copy behaviour of a track record, the lookup of settings by complexity, the progress
 * arithmetic and reset of a game session, and an intent's named values read back as text. Each
 * test builds its own objects, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Complexity.hpp"
#include "core/DataGameSession.hpp"
#include "core/Intent.hpp"
#include "core/TrackData.hpp"

using namespace Lumenrun;
using Kelmora::Data::NoteData;

TEST(TrackData, FreshRecordDefaults) {
    TrackData t;
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.StartH, 320);
    EXPECT_EQ(t.EndH, 50);
    EXPECT_TRUE(t.NotesData.empty());
    EXPECT_TRUE(t.Complexity.empty());
    EXPECT_FALSE(t.Price.has_value());
}

TEST(TrackData, CopyHasOwnListsAndPriceButSharesNotes) {
    TrackData source;
    source.Index = 7;
    source.IsTutorial = true;
    source.DirectUrl = "https://example.org/a.mp3";
    source.Price = Price(Price::Type::ORBS, 300);
    source.NotesData.push_back(std::make_shared<NoteData>());
    source.Complexity.push_back(Complexity::HARD);

    // The lists and the price are copied, but the list elements are shared pointers, so both
    // tracks refer to the same note objects until one replaces its pointer.
    TrackData copy(source);
    EXPECT_EQ(copy.Index, 7);
    EXPECT_TRUE(copy.IsTutorial);
    EXPECT_EQ(copy.DirectUrl, source.DirectUrl);
    ASSERT_EQ(copy.NotesData.size(), 1u);
    EXPECT_EQ(copy.NotesData[0], source.NotesData[0]) << "the copy holds the same note records";

    copy.NotesData.push_back(std::make_shared<NoteData>());
    // Replaces the pointer in the copy's list rather than writing through it. A write through the
    // pointer would be seen by the source too.
    copy.NotesData[0] = std::make_shared<NoteData>();
    copy.Complexity.clear();
    copy.Price->Value = 1;
    ASSERT_EQ(source.NotesData.size(), 1u);
    EXPECT_NE(source.NotesData[0], copy.NotesData[0]);
    EXPECT_EQ(source.Complexity.size(), 1u);
    EXPECT_EQ(source.Price->Value, 300);
}

TEST(ComplexityConfig, GetSettingsByTakesFirstMatchOrNothing) {
    ComplexityConfig config;
    ComplexitySettings a, b;
    a.Complexity = b.Complexity = Complexity::NORMAL;
    a.BatchSize = 1;
    b.BatchSize = 2;
    // Both entries are for NORMAL, so the BatchSize of 1 read below shows that the earlier entry
    // wins.
    config.Complexities = {a, b};
    ASSERT_NE(config.GetSettingsBy(Complexity::NORMAL), nullptr);
    EXPECT_EQ(config.GetSettingsBy(Complexity::NORMAL)->BatchSize, 1);
    EXPECT_EQ(config.GetSettingsBy(Complexity::EASY), nullptr);
}

TEST(DataGameSession, ProgressFinishAndClear) {
    DataGameSession s;
    s.CompleteAudioLength = 200;
    s.CurrentPlaybackPosition = 50;
    // 50 of 200 played gives 0.25.
    EXPECT_FLOAT_EQ(s.LevelProgress01(), 0.25f);
    s.CurrentPlaybackPosition = 300;
    // 300 of 200 is 1.5: LevelProgress01 caps this at 1, while LevelProgress reports it as it is.
    EXPECT_FLOAT_EQ(s.LevelProgress01(), 1.0f);
    EXPECT_FLOAT_EQ(s.LevelProgress(), 1.5f);
    // Moves the position to the track's full length, here back from 300 to 200.
    s.FinishLevel();
    EXPECT_FLOAT_EQ(s.CurrentPlaybackPosition, 200);

    s.Score = 90;
    s.Multiplier = 4;
    s.PerfectBeatCount = 3;
    s.CollectedOrbsCount = 2;
    s.LastKnownAnalyticsData.SongId = "song";
    // Clear resets the per-run counters, with the multiplier going to 1 rather than 0, and keeps
    // the track length and the last analytics data.
    s.Clear();
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.Multiplier, 1);
    EXPECT_EQ(s.PerfectBeatCount, 0);
    EXPECT_EQ(s.CollectedOrbsCount, 0);
    EXPECT_FLOAT_EQ(s.CompleteAudioLength, 200);
    EXPECT_EQ(s.LastKnownAnalyticsData.SongId, "song");
}

TEST(Intent, AddAndGetStringVal) {
    Intent intent("open_song");
    intent.Add("song", std::string("song07"));
    intent.Add("index", int32_t{3});
    intent.Add("flag", true);
    intent.Add("ratio", 1.5);
    EXPECT_EQ(intent.GetStringVal("song"), "song07");
    EXPECT_EQ(intent.GetStringVal("index"), "3");
    // Booleans are turned into text with a capital letter, so code comparing against "true" would
    // not match.
    EXPECT_EQ(intent.GetStringVal("flag"), "True");
    EXPECT_EQ(intent.GetStringVal("ratio"), "1.5");
    // A repeated key throws and leaves the first value in place, as the next line confirms.
    EXPECT_THROW(intent.Add("song", std::string("other")), std::invalid_argument);
    EXPECT_EQ(intent.GetStringVal("song"), "song07");
    EXPECT_THROW(intent.GetStringVal("missing"), std::out_of_range);
}
