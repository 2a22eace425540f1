/*
 * Tests the tool's save dump, save write and catalogue read commands. Saves are taken through both
 * directions, binary to JSON and back, and compared byte for byte or as ordered JSON, so that a
 * lost order shows as well as a lost value. Some saves come from fixtures, others from the game's
 * own encoder. Failures must be one line, and for a damaged save the tool must give the same
 * reason as the game's loader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "../support/RunTool.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSaver.hpp"

using TestSupport::RunTool;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(GLOWDASH_TEST_FIXTURES) + "/nrbf/" + name;
}

// ordered_json keeps the keys in the order of the file, where plain json would sort them and hide
// a difference in order.
nlohmann::ordered_json JsonFile(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::ordered_json::parse(in);
}

}  // namespace

TEST(SaveTool, DumpPrintsEachFixtureAsItsJsonAndWriteRebuildsTheFile) {
    TestSupport::TempFolder folder;
    // Each name stands for a pair of files, a .bin and the .json that describes it. Dump goes from
    // the first to the second and write goes back.
    for (const char* name : {"a_empty", "b_typical", "c_list_capacity", "h_content_empty"}) {
        SCOPED_TRACE(name);
        auto dump = RunTool({"save", "dump", Fixture(std::string(name) + ".bin")});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        // Key order and map order count: compare the ordered documents.
        EXPECT_EQ(nlohmann::ordered_json::parse(dump.out), JsonFile(Fixture(std::string(name) + ".json")));

        auto out = (folder / name).string();
        auto write = RunTool({"save", "write", Fixture(std::string(name) + ".json"), out});
        ASSERT_EQ(write.exitCode, 0) << write.err;
        EXPECT_EQ(Engine::FileSystem::ReadBytes(out),
                  Engine::FileSystem::ReadBytes(Fixture(std::string(name) + ".bin")));
    }
}

TEST(SaveTool, NullAndEmptyTextsStayApart) {
    // The platform's serializer keeps a null text and an empty one apart in every text member.
    TestSupport::TempFolder folder;
    // Null and empty are crossed: where SongId is null the path is empty, and the other way round.
    // Both kinds of track have both cases, so a mix-up in either member of either kind changes the
    // result.
    const auto json = nlohmann::ordered_json::parse(R"({"LastPlayedSongId": "", "SkinIndex": 0,
        "PurchasedSkins": [], "Orbs": 0,
        "UserTracks": {
            "user_0": {"SongId": null, "StarsCount": 0, "Score": 0, "BPM": 90, "AudioFilePath": ""},
            "user_1": {"SongId": "", "StarsCount": 0, "Score": 0, "BPM": 91, "AudioFilePath": null}},
        "ContentTracks": {
            "song_a": {"SongId": null, "StarsCount": 1, "Score": 5, "IsOpened": false, "FilePath": ""},
            "song_b": {"SongId": "", "StarsCount": 2, "Score": 6, "IsOpened": true, "FilePath": null}}})");
    const auto in = (folder / "in.json").string();
    std::ofstream(in) << json.dump();
    const auto out = (folder / "save").string();
    auto write = RunTool({"save", "write", in, out});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    auto dump = RunTool({"save", "dump", out});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(dump.out), json);
}

TEST(SaveTool, DumpOfASetAsideSaveSaysWhyTheGameCouldNotReadIt) {
    TestSupport::TempFolder folder;
    auto bytes = Engine::FileSystem::ReadBytes(Fixture("b_typical.bin"));
    // Half of a good save starts correctly and then breaks off, so the failure comes while reading
    // and not at the first bytes.
    bytes.resize(bytes.size() / 2);
    // The loader is given /game_data_v3 below and looks for this file, with _DataSave added to the
    // name.
    Engine::FileSystem::WriteAtomic(folder / "game_data_v3_DataSave", bytes);
    // The capture has to exist before Load runs, or the warning would be missed.
    Engine::LogCapture log(true);
    Lumenrun::DataSaver(folder.Path()).Load<Lumenrun::DataSave>("/game_data_v3");
    const auto warnings = log.Texts(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    std::filesystem::path setAside;
    // The test does not know the new name, so it takes the entry it finds in the folder. The check
    // after the loop makes sure that this is not the file under its old name.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) setAside = entry.path();
    ASSERT_NE(setAside.filename(), "game_data_v3_DataSave");

    auto dump = RunTool({"save", "dump", setAside.string()});
    EXPECT_EQ(dump.exitCode, 1);
    const std::string said = " is not a readable save: ";
    const auto at = dump.err.find(said);
    ASSERT_NE(at, std::string::npos) << dump.err;
    // Cuts the reason out of the message: everything after the fixed words, less one character for
    // the line break at the end.
    const std::string reason = dump.err.substr(at + said.size(), dump.err.size() - at - said.size() - 1);
    EXPECT_FALSE(reason.empty());
    // The game's warning gives the same reason.
    EXPECT_TRUE(warnings[0].ends_with(": " + reason)) << warnings[0] << " / " << reason;
}

TEST(SaveTool, BadInputFailsWithOneLine) {
    TestSupport::TempFolder folder;
    Engine::FileSystem::WriteTextAtomic(folder / "garbage", "not a save at all");
    Engine::FileSystem::WriteTextAtomic(folder / "bad.json", R"({"Orbs": "many"})");
    // In the third case the JSON is well formed but Orbs is a text instead of a number. In the
    // last one the input is good and the output's folder does not exist, so it is the writing that
    // fails.
    const std::vector<std::vector<std::string>> cases = {
        {"save", "dump", (folder / "garbage").string()},
        {"save", "dump", (folder / "missing").string()},
        {"save", "write", (folder / "bad.json").string(), (folder / "out").string()},
        {"save", "write", Fixture("b_typical.json"), (folder / "no such folder" / "out").string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        auto result = RunTool(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.empty());
        ASSERT_FALSE(result.err.empty());
        // The first line break is also the last character, so there is exactly one line and it is
        // complete.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST(CatalogueTool, ReadPrintsTheSongsAndRenumbersOnInit) {
    TestSupport::TempFolder folder;
    auto csv = (folder / "c.csv").string();
    // The first line is skipped as a header. The second song leaves the address and the theme
    // empty and gives its price type as the number 1.
    Engine::FileSystem::WriteTextAtomic(csv,
                                        "header\n\"A;B\",7,True,False,a,120,http://x/"
                                        "a.mp3,ORBS,200,theme,map_a,10,20\nC,3,False,True,c,90,,1,5,,m,0,1");
    auto plain = RunTool({"catalogue", "read", csv});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    auto songs = nlohmann::ordered_json::parse(plain.out);
    ASSERT_EQ(songs.size(), 2u);
    // The dumped texts are compared, which also tells 120 from 120.0. Comparing the values would
    // treat those as equal.
    EXPECT_EQ(songs[0].dump(),
              nlohmann::ordered_json::parse(R"({"Name": "A;B", "Index": 7, "MostPlayed": true,
        "IsTutorial": false, "SongId": "a", "BPM": 120, "DirectUrl": "http://x/a.mp3",
        "Price": {"PriceType": "ORBS", "Value": 200}, "MainThemAssetName": "theme", "MapCSVAssetName": "map_a",
        "StartH": 10, "EndH": 20})")
                  .dump());
    // The price type 1 means the same as the name ORBS in the first song.
    EXPECT_EQ(songs[1]["Price"]["PriceType"], "ORBS");
    EXPECT_EQ(songs[1]["Index"], 3);

    auto init = RunTool({"catalogue", "read", csv, "--init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    auto renumbered = nlohmann::json::parse(init.out);
    // With --init the indices 7 and 3 from the file give way to 1 and 2, in the order of the rows.
    EXPECT_EQ(renumbered[0]["Index"], 1);
    EXPECT_EQ(renumbered[1]["Index"], 2);

    // The Index column holds x, which is not a number, so the whole read fails.
    Engine::FileSystem::WriteTextAtomic(csv, "header\nC,x,False,True,c,90,,1,5,,m,0,1");
    auto bad = RunTool({"catalogue", "read", csv});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Input string was not in a correct format."), std::string::npos) << bad.err;
}

// The tool's whole path on a save of 50,000 catalogue records and 300 own tracks: dump, then
// write from the dump, gives the same file and the records in their order.
TEST(SaveTool, FiftyThousandRecordsRoundTripInOrder) {
    TestSupport::TempFolder folder;
    Lumenrun::DataSave save;
    save.Orbs = 77;
    for (int i = 0; i < 300; ++i) save.AddUserTrackSave("/music/t" + std::to_string(i) + ".mp3", 90 + i % 90);
    // Not in name order, so an order that came from sorting would show.
    for (int i = 0; i < 50000; ++i) {
        // 7919 and 50000 have no common factor, so the remainder takes every value from 0 to 49999
        // once and 50,000 different songs arise. The order starts song_0, song_7919, song_15838.
        // The largest product, 49999 * 7919, is about 396 million and fits in an int.
        auto& t = save.GetContentTrackSave("song_" + std::to_string((i * 7919) % 50000));
        t.Score = i;
        t.StarsCount = i % 4;
    }
    const auto file = (folder / "save").string();
    // The file comes straight from the encoder and not from the tool's write command, so the two
    // are checked against each other.
    Engine::FileSystem::WriteAtomic(file, Lumenrun::DataSaveFormat::Encode(save));

    auto dump = RunTool({"save", "dump", file});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto json = (folder / "save.json").string();
    std::ofstream(json) << dump.out;
    const auto rebuilt = (folder / "rebuilt").string();
    auto write = RunTool({"save", "write", json, rebuilt});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(Engine::FileSystem::ReadBytes(rebuilt), Engine::FileSystem::ReadBytes(file));
    const auto back = Lumenrun::DataSaveFormat::Decode(Engine::FileSystem::ReadBytes(rebuilt));
    EXPECT_EQ(back, save);
    // The first two songs must be the first two added. Sorted by name, song_1 would follow song_0
    // instead of song_7919.
    EXPECT_EQ(back.ContentTracks->begin()->first, "song_0");
    EXPECT_EQ(std::next(back.ContentTracks->begin())->first, "song_7919");
}
