/*
 * Covers the catalogue from CSV text to use in the game. SplitCsvLine cuts a line into fields,
 * LoadFromCSV turns the fields into TrackData, and ToCsvString writes a pack that must load again.
 * Row and Load build small catalogues from which the lookup, progression and cover tests start.
 * Loading is all or nothing: one bad row fails the whole catalogue, while empty lines at the end
 * are ignored. A few tests cover the lookup of backgrounds by level.
 */
#include "core/ContentPack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BackgroundSettings.hpp"
#include "core/ContentCavers.hpp"
#include "core/CsvLine.hpp"
#include "save/DataSave.hpp"

using namespace Lumenrun;

namespace {

const std::string kHeader = "name,index,mp,tut,id,bpm,url,ptype,pvalue,theme,map,sh,eh";

std::string Row(const std::string& id, const std::string& priceType = "SCORE",
                const std::string& priceValue = "0", const std::string& index = "1") {
    return "\"Artist;" + id + "\"," + index + ",False,False," + id + ",120,http://x/" + id + ".mp3," +
           priceType + "," + priceValue + ",theme_" + id + ",map_" + id + ",320,50";
}

// The line break goes before each row, so the text ends without one. Tests about line ends build
// their text by hand.
ContentPack Load(const std::vector<std::string>& rows) {
    std::string csv = kHeader;
    for (const auto& r : rows) csv += "\n" + r;
    return ContentPack::LoadFromCSV(csv);
}

}  // namespace

TEST(CsvLine, SplitsAsTheFieldPatternDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // A quote opens a quoted field just when a matching closing quote follows; otherwise it is
    // ordinary text. An empty line gives no fields at all, not one empty field.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},                        // no field after the last comma
        {"a,b\r", {"a", "b", ""}},            // a CR adds one empty field
        {"a\rb", {"a", "", "b"}},             // a CR inside a line ends a field too
        {" a , b ", {" a ", " b "}},          // spaces belong to the field
        {"\"x, y; z\",1", {"x, y; z", "1"}},  // quoted commas
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
        {"\"\",3", {"\"", "3"}},            // an unquoted field of two quotes is one quote
        {"\"ab\"cd,e", {"ab", "cd", "e"}},  // text after the closing quote is the next field
        {"\"a\r\",b", {"a\r", "b"}},        // a CR inside quotes stays
        {"\"open,b", {"\"open", "b"}},      // an unclosed quote is plain text
        {"\"ab\"\"", {"ab", "\""}},         // at the line's end a "" pair may close the field
        {"a\"\"b,c", {"a\"b", "c"}},        // "" collapses in unquoted fields too
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(GameTools::SplitCsvLine(c.line), c.fields);
    }
}

// The first line is skipped whatever it says. Numbers may have blanks around them or a plus sign,
// and booleans may have blanks and any letter case.
TEST(ContentPack, LoadsRowsIntoTrackData) {
    ContentPack pack = ContentPack::LoadFromCSV(
        "anything at all\n"
        "\"Artist, Jr.;Song\", 7 ,TRUE, false ,song_a,128,,ORBS,200,,map_a,-10,+40\r\n"
        "Plain,3,False,True,song_b,90,http://x/b.mp3,ADS,1,theme_b,map_b,0,360");
    ASSERT_EQ(pack.TrackPack.size(), 2u);
    const TrackData& a = pack.TrackPack[0];
    EXPECT_EQ(a.Name, "Artist, Jr.;Song");
    EXPECT_EQ(a.Index, 7);
    EXPECT_TRUE(a.MostPlayed);
    EXPECT_FALSE(a.IsTutorial);
    EXPECT_EQ(a.SongId, "song_a");
    EXPECT_EQ(a.BPM, 128);
    EXPECT_EQ(a.DirectUrl, "");
    EXPECT_EQ(a.Price, Price(Price::Type::ORBS, 200));
    EXPECT_EQ(a.MainThemAssetName, "");
    EXPECT_EQ(a.MapCSVAssetName, "map_a");
    EXPECT_EQ(a.StartH, -10);
    EXPECT_EQ(a.EndH, 40);  // the CR's extra 14th field is ignored
    EXPECT_TRUE(a.NotesData.empty());
    const TrackData& b = pack.TrackPack[1];
    EXPECT_TRUE(b.IsTutorial);
    EXPECT_EQ(b.Price, Price(Price::Type::ADS, 1));
    EXPECT_EQ(b.DirectUrl, "http://x/b.mp3");

    // Text without any row is a valid, empty catalogue.
    EXPECT_TRUE(ContentPack::LoadFromCSV("header only").TrackPack.empty());
}

// Names must match in upper case, and the numbers 1 and 2 stand for ORBS and ADS. Anything else,
// such as "orbs" or "7", becomes SCORE without an error.
TEST(ContentPack, PriceTypes) {
    const std::pair<const char*, Price::Type> cases[] = {
        {"SCORE", Price::Type::SCORE}, {"ORBS", Price::Type::ORBS},  {"ADS", Price::Type::ADS},
        {"orbs", Price::Type::SCORE},  {"Gold", Price::Type::SCORE}, {"1", Price::Type::ORBS},
        {"2", Price::Type::ADS},       {"", Price::Type::SCORE},     {"7", Price::Type::SCORE},
    };
    for (const auto& [text, type] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Load({Row("s", text, "5")}).TrackPack[0].Price->PriceType, type);
    }
}

// An unknown price type is tolerated, but these faults are not. An empty line counts as a row when
// another row follows it, and a last line holding a blank or a carriage return is not empty. The
// value 2147483648 is one above the 32-bit maximum.
TEST(ContentPack, RowsThatDoNotParseFailTheLoad) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty line", kHeader + "\n" + Row("a") + "\n\n" + Row("b")},
        {"empty first row", kHeader + "\n\n" + Row("a")},
        {"blank last line", kHeader + "\n" + Row("a") + "\n \n"},
        {"carriage return as the last line", kHeader + "\n" + Row("a") + "\n\r"},
        {"twelve fields", kHeader + "\nn,1,False,False,id,120,,SCORE,0,,m,320"},
        {"index not a number", kHeader + "\nn,one,False,False,id,120,,SCORE,0,,m,320,50"},
        {"bpm beyond 32 bits", kHeader + "\nn,1,False,False,id,2147483648,,SCORE,0,,m,320,50"},
        {"sign and blank", kHeader + "\nn,- 1,False,False,id,120,,SCORE,0,,m,320,50"},
        {"boolean", kHeader + "\nn,1,yes,False,id,120,,SCORE,0,,m,320,50"},
        {"price value", kHeader + "\nn,1,False,False,id,120,,SCORE,,,m,320,50"},
    };
    for (const auto& [name, csv] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ContentPack::LoadFromCSV(csv), CatalogueError);
    }
    // The smallest 32-bit value is still accepted, so the range check must not negate a parsed
    // positive number.
    EXPECT_EQ(Load({"n,-2147483648,False,False,id,120,,SCORE,0,,m,320,50"}).TrackPack[0].Index, INT32_MIN);
}

// With CR LF line ends each row keeps its carriage return, which adds a surplus field that loading
// ignores. The text after the final line feed is empty and is dropped.
TEST(ContentPack, EmptyLinesAtTheEndAreIgnored) {
    const struct {
        const char* name;
        std::string csv;
        std::vector<std::string> ids;
    } cases[] = {
        {"final line break", kHeader + "\n" + Row("a") + "\n" + Row("b") + "\n", {"a", "b"}},
        {"several line breaks", kHeader + "\n" + Row("a") + "\n\n\n", {"a"}},
        {"CR LF line ends", kHeader + "\r\n" + Row("a") + "\r\n" + Row("b") + "\r\n", {"a", "b"}},
        {"header and line break", kHeader + "\n", {}},
        {"header and empty lines", kHeader + "\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        for (const auto& t : ContentPack::LoadFromCSV(c.csv).TrackPack) ids.push_back(t.SongId);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ContentPack, ExportReadsBack) {
    // The second name contains quotes, which are doubled in the CSV: "Quote ""Q""" has to come
    // back as Quote "Q".
    ContentPack pack =
        Load({Row("a", "ORBS", "200", "4"), "\"Quote \"\"Q\"\"\",2,True,False,b,90,,ADS,1,,m,1,2"});
    const std::string csv = ContentPack::ToCsvString(pack);
    EXPECT_TRUE(csv.starts_with(std::string(ContentPack::kCsvHeader) + "\n"));
    EXPECT_NE(csv.find("\"a\",\"120\",\"http://x/a.mp3\",\"ORBS\",\"200\""), std::string::npos);
    // The export ends with a line break, so reading it back relies on empty lines at the end being
    // ignored.
    EXPECT_EQ(csv.back(), '\n');
    ContentPack again = ContentPack::LoadFromCSV(csv);
    ASSERT_EQ(again.TrackPack.size(), 2u);
    EXPECT_EQ(again.TrackPack[1].Name, "Quote \"Q\"");
    // A quoted empty field would read back as a single quote character, as the field splitting
    // cases show, so the export has to write empty values in another way.
    EXPECT_EQ(again.TrackPack[1].DirectUrl, "");  // empty values stay empty
    EXPECT_EQ(again.TrackPack[1].MainThemAssetName, "");
    EXPECT_TRUE(again.TrackPack[1].MostPlayed);
    EXPECT_EQ(again.TrackPack[0].Price, pack.TrackPack[0].Price);
    EXPECT_EQ(again.TrackPack[0].Index, 4);
}

// The lookup that returns a pointer gives null for an unknown id, while GetIndex and the lookup
// with an index argument throw. Ids are case-sensitive, and a duplicate resolves to its first row.
TEST(ContentPack, Lookups) {
    ContentPack pack = Load({Row("a"), Row("b"), Row("a", "ORBS")});
    ASSERT_NE(pack.GetBySongId("a"), nullptr);
    EXPECT_EQ(pack.GetBySongId("a")->Price->PriceType, Price::Type::SCORE);  // the first one
    EXPECT_EQ(pack.GetBySongId("A"), nullptr);
    int32_t index = -1;
    EXPECT_EQ(pack.GetBySongId("b", index).SongId, "b");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pack.GetIndex("a"), 0);
    // The message is part of what is checked, so the exception is caught by hand; EXPECT_THROW
    // would test the type alone.
    try {
        pack.GetIndex("zzz");
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Not found song with id: zzz");
    }
    EXPECT_THROW(pack.GetBySongId("zzz", index), std::out_of_range);
}

TEST(ContentPack, ProgressionLooksBackToTheNearestScoreSong) {
    ContentPack pack = Load({Row("A", "SCORE", "0"), Row("B", "ORBS", "200"), Row("C", "SCORE", "1"),
                             Row("D", "ADS", "1"), Row("E", "SCORE", "1")});
    DataSave save;
    // Asking for a record creates it, so each song starts with a record without stars.
    for (const auto& t : pack.TrackPack) save.GetContentTrackSave(t.SongId);
    // Starts at a real song so that the calls that must reset the pointer to null are seen to do
    // so.
    const TrackData* track = &pack.TrackPack[4];

    // From C the search skips B, which costs orbs, and stops at A. A has no stars, so the answer
    // is false and the pointer names the song still to be completed.
    EXPECT_FALSE(pack.IsPrevSimpleTrackComplete("C", save, track));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->SongId, "A");
    // Nothing comes before A, so there is no song to wait for. An empty id is treated the same
    // way, whereas an unknown one throws.
    EXPECT_TRUE(pack.IsPrevSimpleTrackComplete("A", save, track));
    EXPECT_EQ(track, nullptr);
    EXPECT_TRUE(pack.IsPrevSimpleTrackComplete("", save, track));
    EXPECT_EQ(track, nullptr);

    // One star is enough for A to count as complete, which changes the answer for C.
    save.GetContentTrackSave("A").StarsCount = 1;
    EXPECT_TRUE(pack.IsPrevSimpleTrackComplete("C", save, track));
    // E looks back past D to C, which is itself progression-locked and has no stars.
    EXPECT_FALSE(pack.IsPrevSimpleTrackComplete("E", save, track));
    EXPECT_EQ(track->SongId, "C");
    EXPECT_THROW(pack.IsPrevSimpleTrackComplete("nope", save), std::out_of_range);
    EXPECT_FALSE(pack.IsPrevSimpleTrackComplete("C", DataSave{}));  // no record: no stars
}

// A song's cover is its position modulo the number of covers: s4 gets 4 modulo 2, which is 0, so
// cover0.
TEST(ContentCavers, CoversRepeatCyclically) {
    ContentPack pack = Load({Row("s0"), Row("s1"), Row("s2"), Row("s3"), Row("s4")});
    ContentCavers covers;
    covers.CoverSpritesList = {"cover0", "cover1"};
    covers.Initialize(pack);
    EXPECT_EQ(covers.CoverSpritesMap.at("s0"), "cover0");
    EXPECT_EQ(covers.CoverSpritesMap.at("s1"), "cover1");
    EXPECT_EQ(covers.CoverSpritesMap.at("s2"), "cover0");
    EXPECT_EQ(covers.CoverSpritesMap.at("s3"), "cover1");
    EXPECT_EQ(covers.CoverSpritesMap.at("s4"), "cover0");

    ContentCavers empty;
    // Without covers there is nothing to assign, which is an error as soon as the pack has a song;
    // an empty pack passes.
    EXPECT_THROW(empty.Initialize(pack), std::invalid_argument);
    EXPECT_NO_THROW(empty.Initialize(ContentPack{}));
    // Covers are stored by song id, so a repeated id is refused and does not overwrite the first
    // entry.
    EXPECT_THROW(covers.Initialize(Load({Row("x"), Row("x")})), std::invalid_argument);
}

TEST(BackgroundSettings, FindsTheFirstRecordOfALevel) {
    BackgroundSettings settings;
    settings.Backgrounds = {
        {2, BackgroundType::WALLS}, {2, BackgroundType::DONUTS}, {5, BackgroundType::SNOWFLAKE}};
    // No record uses TRIANGLES, so the value shows whether the search wrote its result.
    BackgroundType found = BackgroundType::TRIANGLES;
    EXPECT_TRUE(settings.HasBackground(2));
    EXPECT_TRUE(settings.TryToFindBackground(2, found));
    EXPECT_EQ(found, BackgroundType::WALLS);
    EXPECT_FALSE(settings.HasBackground(3));
    EXPECT_FALSE(settings.TryToFindBackground(3, found));
    // A failed search also writes the output: WALLS from the earlier call is replaced by the
    // default STANDARD_EQ, so callers cannot rely on their old value surviving.
    EXPECT_EQ(found, BackgroundType::STANDARD_EQ);
}
