/*
 * Checks how note text becomes a NoteList: which lines yield a note, which are passed over and
 * which raise an error. Most cases feed text straight to ReadMap and inspect the result or the
 * exception. The last two cover copying between two lists and loading a map by name from a
 * resource folder. The cases share no state, so they can run in any order.
 */
#include "gameplay/MapReader.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Resources.hpp"
#include "support/TempFolder.hpp"

using GameTools::MapFormatError;
using GameTools::MapReader;
using Kelmora::Data::NoteData;
using Kelmora::Data::NoteDataType;
using Kelmora::Data::NoteList;

TEST(MapReader, ReadsEveryFieldInFileOrder) {
    const NoteList notes = MapReader::ReadMap(
        "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n"
        "0.25,Multi,True,false,1.5,60,2,7,11\n"
        " 0 , Shake , FALSE , TRUE , 0.75 , -3 , +1 , 0 , 12 \r\n"
        "\n"
        "stray\n"
        "1e-1,3,true,false,-2.5e1,0,0,1,13,extra,fields\n");
    // Five lines follow the header but only three become notes: the empty line and "stray", which
    // has no comma, are skipped without an error. The fatal assert stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(notes.size(), 3u);
    const NoteData& a = *notes[0];
    EXPECT_FLOAT_EQ(a.duration, 0.25f);
    EXPECT_EQ(a.type, NoteDataType::Multi);
    EXPECT_TRUE(a.isSlash);
    EXPECT_FALSE(a.isShake);
    EXPECT_FLOAT_EQ(a.timeAppear, 1.5f);
    EXPECT_EQ(a.nodeID, 60);
    EXPECT_EQ(a.stringIndex, 2);
    EXPECT_EQ(a.noteOrder, 7);
    EXPECT_EQ(a.numberNoteID, 11);
    // This row has spaces around its fields, a carriage return before the newline, upper-case
    // booleans and a plus sign, none of which may change the values.
    const NoteData& b = *notes[1];
    EXPECT_EQ(b.type, NoteDataType::Shake);
    EXPECT_FALSE(b.isSlash);
    EXPECT_TRUE(b.isShake);
    EXPECT_FLOAT_EQ(b.timeAppear, 0.75f);
    EXPECT_EQ(b.nodeID, -3);
    EXPECT_EQ(b.stringIndex, 1);
    EXPECT_EQ(b.numberNoteID, 12);
    // A type can also be given as a number: 3 reads as Shake, like the name in the row above. The
    // two fields past the ninth are ignored.
    const NoteData& c = *notes[2];
    EXPECT_FLOAT_EQ(c.duration, 0.1f);
    EXPECT_EQ(c.type, NoteDataType::Shake);
    EXPECT_FLOAT_EQ(c.timeAppear, -25.0f);
}

TEST(MapReader, EmptyTextAndBomGiveNoNotesOrTheFirstLine) {
    EXPECT_TRUE(MapReader::ReadMap("").empty());
    EXPECT_TRUE(MapReader::ReadMap("\n\n\n").empty());
    // With no header, the byte order mark sits directly against the first number, so it has to be
    // dropped for that field to parse. The line also lacks a final newline and must still count.
    const NoteList notes = MapReader::ReadMap(
        "\xEF\xBB\xBF"
        "0,Single,False,False,1,0,0,0,0");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FLOAT_EQ(notes[0]->timeAppear, 1.0f);
}

TEST(MapReader, UnreadableTypeIsSingle) {
    // Unlike the other columns, a bad type doesn't fail the line. Unknown words, out-of-range
    // numbers, an empty field and a decimal all give Single.
    for (const char* type : {"single", "Double", "7", "-1", "", "1.0"}) {
        const NoteList notes = MapReader::ReadMap(std::string("0,") + type + ",False,False,0,0,0,0,0");
        ASSERT_EQ(notes.size(), 1u) << type;
        EXPECT_EQ(notes[0]->type, NoteDataType::Single) << type;
    }
    EXPECT_EQ(MapReader::ReadMap("0,2,False,False,0,0,0,0,0")[0]->type, NoteDataType::Slash);
}

TEST(MapReader, BadLinesFailNamingTheLine) {
    const std::string header =
        "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    const std::string good = "0,Single,False,False,1,0,0,0,0\n";
    // A bare column name as fragment checks only that the message names the right field.
    struct Case {
        std::string line;
        const char* fragment;
    } cases[] = {
        {"1,2", "2 fields, 9 expected"},
        {"0,Single,False,False,1,0,0,0", "8 fields, 9 expected"},
        {"x,Single,False,False,1,0,0,0,0", "duration \"x\" is not a number"},
        {"0,Single,False,False,1.2.3,0,0,0,0", "timeAppear"},
        {"0,Single,False,False,nan,0,0,0,0", "timeAppear"},
        {"0,Single,False,False,inf,0,0,0,0", "timeAppear"},
        {"0,Single,False,False,1e50,0,0,0,0", "timeAppear"},
        {"0,Single,False,False,--1,0,0,0,0", "timeAppear"},
        {"0,Single,False,False,,0,0,0,0", "timeAppear"},
        {"0,Single,yes,False,1,0,0,0,0", "isSlash \"yes\" is not True or False"},
        {"0,Single,False,1,1,0,0,0,0", "isShake"},
        {"0,Single,False,False,1,1.5,0,0,0", "nodeID \"1.5\" is not a whole number"},
        {"0,Single,False,False,1,0,99999999999,0,0", "stringIndex"},
        {"0,Single,False,False,1,0,0,,0", "noteOrder"},
        {"0,Single,False,False,1,0,0,0,0x10", "numberNoteID"},
    };
    for (const Case& c : cases) {
        try {
            MapReader::ReadMap(header + good + "\n" + c.line + "\n" + good);
            // Non-fatal, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const MapFormatError& e) {
            EXPECT_EQ(e.Line(), 4u) << c.line;
            const std::string what = e.what();
            EXPECT_NE(what.find("line 4"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

TEST(MapReader, ErrorTextIsOneBoundedLine) {
    // Two control characters and 500 letters: quoting this field whole would break both checks
    // below.
    const std::string field = "\x01\x1b" + std::string(500, 'z');
    try {
        MapReader::ReadMap("0,Single,False,False," + field + ",0,0,0,0");
        FAIL() << "no error";
    } catch (const MapFormatError& e) {
        const std::string what = e.what();
        EXPECT_LT(what.size(), 120u) << what;
        // The cast keeps bytes above 0x7F from comparing as negative where char is signed.
        for (char ch : what) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << what;
    }
}

TEST(MapReader, MergeNotesCopiesStringIndexOrFailsOnSizes) {
    NoteList first{std::make_shared<NoteData>(), std::make_shared<NoteData>()};
    NoteList second{std::make_shared<NoteData>(), std::make_shared<NoteData>()};
    second[0]->stringIndex = 2;
    second[1]->stringIndex = 1;
    // Differs from the first list's 0 to show that merging leaves the other fields alone.
    second[1]->timeAppear = 9;
    MapReader::MergeNotes(first, second);
    EXPECT_EQ(first[0]->stringIndex, 2);
    EXPECT_EQ(first[1]->stringIndex, 1);
    EXPECT_EQ(first[1]->timeAppear, 0.0f);

    second.push_back(std::make_shared<NoteData>());
    try {
        MapReader::MergeNotes(first, second);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "firstLayer and secondLayer should be same size: 2 & 3");
    }
}

TEST(MapReader, ReadsBuiltInMapsByName) {
    TestSupport::TempFolder root;
    std::filesystem::create_directories(root / "Maps");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadMap opens it.
    std::ofstream(root / "Maps/song01.txt") << "0,Single,False,False,2,0,1,0,0\n";
    const Engine::Resources resources(root.Path());
    // The name is passed without folder or extension.
    const NoteList notes = MapReader::ReadMap(resources, "song01");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->stringIndex, 1);
    EXPECT_THROW(MapReader::ReadMap(resources, "missing"), std::runtime_error);
}
