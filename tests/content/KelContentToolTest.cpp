/*
 * These tests run the content tool on literal text and temporary files. Storage keys become
 * KelInfo entries with a song name, singer and encoded address, and those entries are then sorted
 * and paired into songs with note files. Most tests build their input through Entry, so key
 * splitting and address encoding have already run when Sort or Pair sees the data. Pair depends on
 * the order of its input, which is why its tests list the files in a chosen order. The last tests
 * cover the encrypted folder key and the deployment settings, including what must stay out of the
 * log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "content/ContentToolDeployment.hpp"
#include "content/KelContentTool.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "platform/crypto/AesCbc.hpp"
#include "platform/crypto/Base64.hpp"
#include "platform/engine/Log.hpp"
#include "support/TempFolder.hpp"

namespace {

using namespace Kelmora::ContentTool;

// Whether any line at any level contains `fragment`.
bool Logged(const Engine::LogCapture& log, std::string_view fragment) {
    // An empty log gives false, so a check that a secret is absent would also pass if nothing had
    // been captured. The tests pair such a check with one for a message that must be there.
    for (const auto& line : log.Lines())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Order and duplicates are kept. Two entries can share a song name, so tests that must tell them
// apart compare urlSong as well.
std::vector<std::string> Names(const std::vector<KelInfo>& infos) {
    std::vector<std::string> out;
    for (const auto& i : infos) out.push_back(i.songName);
    return out;
}

KelInfo Entry(const std::string& key, const std::string& modified = "") {
    return KelContentTool::MakeInfo("http://storage/", {key, modified});
}

// Both '-' and '_' separate parts: "a-b_c-d" splits into a, b, c and d, of which the first becomes
// the song and the second the singer.
TEST(KelContentTool, SplitsFileNamesIntoSongAndSinger) {
    struct Case {
        std::string key, song, singer;
    } cases[] = {
        {"f/Sunrise.mp3", "Sunrise", ""},                     // no separator: the whole name
        {"f/Sunrise_ Kel Band .mp3", "Sunrise", "Kel Band"},  // one underscore, parts trimmed
        {"f/a-b_c-d.mp3", "a", "b"},                          // parts after the second dropped
        {"f/--Night--Owl.mp3", "Night", "Owl"},               // empty parts dropped
        {"f/My%20Song.mp3", "My%20Song", ""},                 // keys are not decoded: names are as stored
        {"f/sub/Deep_One.bin", "Deep", "One"},                // the last path segment only
        {"f/___.mp3", "___", ""},                             // nothing but separators
    };
    for (const Case& c : cases) {
        const KelInfo info = Entry(c.key);
        EXPECT_EQ(info.songName, c.song) << c.key;
        EXPECT_EQ(info.singer, c.singer) << c.key;
    }
}

TEST(KelContentTool, AddressesEncodeTheFolderAndEveryKeySegment) {
    // Escaping '&' and '=' keeps the whole folder name in one query value. Left raw, "&x=1" would
    // be read as a second parameter.
    EXPECT_EQ(KelContentTool::ListingAddress(KelContentTool::ListingBase("http://h:1/"), "my folder&x=1"),
              "http://h:1/api/objects?folder=my%20folder%26x%3D1");
    // The slash between segments stays, while '#' and '?' are escaped because either one would end
    // the path and cut off the rest of the file name.
    EXPECT_EQ(KelContentTool::StorageAddress("http://s/storage/", "f 1/Sun #1?.mp3"),
              "http://s/storage/f%201/Sun%20%231%3F.mp3");
    // The file name shown comes from the key, not from its encoded address.
    const KelInfo info = Entry("f 1/Sun rise_Kel.mp3");
    EXPECT_EQ(info.urlSong, "http://storage/f%201/Sun%20rise_Kel.mp3");
    EXPECT_EQ(info.songName, "Sun rise");
}

TEST(KelContentTool, ListingIsReadAsAnArrayWithBadEntriesSkipped) {
    // An object is refused even though it holds an array, so a false result means that the text as
    // a whole is not a JSON array.
    EXPECT_FALSE(KelContentTool::ParseListing(R"({"list": []})"));
    EXPECT_FALSE(KelContentTool::ParseListing("not json"));
    EXPECT_FALSE(KelContentTool::ParseListing(""));
    // Text that a wrapped reader would have turned into a list of its own.
    EXPECT_FALSE(KelContentTool::ParseListing(R"([{"Key":"a"}], "list": [{"Key":"b"}])"));
    // Of these six entries two survive. A missing, empty or non-text Key drops the entry, whereas
    // a LastModified of the wrong type just leaves the date empty.
    const auto parsed = KelContentTool::ParseListing(
        R"([{"Key":"f/a.mp3","LastModified":"2026"}, {"Key":7}, {"LastModified":"x"}, "f/b.mp3", {"Key":""},
            {"Key":"f/c.bin","LastModified":3}])");
    // The checks below dereference the result, so the test has to stop here if parsing failed.
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].Key, "f/a.mp3");
    EXPECT_EQ((*parsed)[0].LastModified, "2026");
    EXPECT_EQ((*parsed)[1].Key, "f/c.bin");
    EXPECT_EQ((*parsed)[1].LastModified, "");

    std::string big = "[";
    // Builds five entries more than the limit. The surplus is cut off and the listing still counts
    // as valid.
    for (std::size_t i = 0; i < KelContentTool::kMaxListingEntries + 5; ++i)
        big += std::string(i ? "," : "") + R"({"Key":"f/)" + std::to_string(i) + R"(.mp3"})";
    big += "]";
    EXPECT_EQ(KelContentTool::ParseListing(big)->size(), KelContentTool::kMaxListingEntries);
}

TEST(KelContentTool, OrdersCompareBytesAndBreakTies) {
    std::vector<KelInfo> infos = {Entry("f/b_x.mp3", "2026-01-02"), Entry("f/B_x.mp3", "2026-01-03"),
                                  Entry("f/a_x.mp3", "2026-01-02"), Entry("f/a_y.bin", "2026-01-01"),
                                  Entry("f/\xC3\xA9t\xC3\xA9.mp3", "2025-12-31")};
    // Each order sorts its own copy, so the second sort does not start from the result of the
    // first.
    auto byDate = infos;
    KelContentTool::Sort(byDate, KelContentSortingType::SortByLastUpdate);
    // Newest first; the two of 01-02 by name.
    EXPECT_EQ(Names(byDate), (std::vector<std::string>{"B", "a", "b", "a", "\xC3\xA9t\xC3\xA9"}));
    // Two entries are named "a", so the address shows which one came fourth: a_y.bin of 01-01,
    // behind a_x.mp3 of 01-02.
    EXPECT_EQ(byDate[3].urlSong, "http://storage/f/a_y.bin");

    auto byName = infos;
    KelContentTool::Sort(byName, KelContentSortingType::SortByName);
    // Bytes: upper case before lower case, UTF-8 after ASCII; equal names by address.
    EXPECT_EQ(Names(byName), (std::vector<std::string>{"B", "a", "a", "b", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(byName[1].urlSong, "http://storage/f/a_x.mp3");
    EXPECT_EQ(byName[2].urlSong, "http://storage/f/a_y.bin");
    // Input order does not matter: the order is total.
    std::vector<KelInfo> reversed(infos.rbegin(), infos.rend());
    KelContentTool::Sort(reversed, KelContentSortingType::SortByName);
    for (std::size_t i = 0; i < infos.size(); ++i) EXPECT_EQ(reversed[i].urlSong, byName[i].urlSong);
}

TEST(KelContentTool, PairsSongsWithNoteFilesExactNameFirst) {
    // The capture has to exist before Pair runs, or the message about the missing note file would
    // be lost.
    Engine::LogCapture log;
    const std::vector<KelInfo> sorted = {
        Entry("f/Star_Long Remix.bin"),  // contains "star", listed first
        Entry("f/Star.MP3"),             // upper-case extension: a song
        Entry("f/star.BIN"),             // the exact match, listed later
        Entry("f/Moon.mp3"),
        Entry("f/Moonlight.encrypted"),  // only containment: the fallback
        Entry("f/Sun.mp3"),              // no note file
        Entry("f/.mp3"),                 // empty base name
        Entry("f/cover.png"),
    };
    // Splitting gives "Star_Long Remix.bin" the song name "Star" as well, yet star.BIN has to win.
    // An exact match therefore concerns the whole file name without its extension, ignoring case.
    const auto paired = KelContentTool::Pair(sorted);
    // Sun has no partner and the picture is neither song nor note file. An empty base name is
    // contained in any name, so if ".mp3" were accepted it would pair with the first note file.
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0].songName, "Star");
    EXPECT_EQ(paired[0].urlContent, "http://storage/f/star.BIN");
    EXPECT_EQ(paired[1].songName, "Moon");
    EXPECT_EQ(paired[1].urlContent, "http://storage/f/Moonlight.encrypted");
    EXPECT_TRUE(Logged(log, "Content not exists:http://storage/f/Sun.mp3"));
}

TEST(KelContentTool, ContainmentPairsASongWithAnotherSongsEarlierNoteFile) {
    // Without an exact match, "Run" takes the first note file whose name contains it.
    const auto paired = KelContentTool::Pair({Entry("f/Running Wild.bin"), Entry("f/Run.mp3"),
                                              Entry("f/Running Wild.mp3"), Entry("f/Run it.bin")});
    // A note file is not used up by a match: "Run" takes it by containment and "Running Wild" by
    // exact name. "Run it.bin" comes later in the list and stays unused.
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0].urlContent, "http://storage/f/Running%20Wild.bin");
    EXPECT_EQ(paired[1].urlContent, "http://storage/f/Running%20Wild.bin");
}

TEST(KelContentToolEncryption, DecryptsTheFolderKeyAndReportsOnce) {
    const std::string key = KelContentToolEncryption::Encrypt("songs", "abc123");
    // Five bytes of text are padded to one 16-byte block, and Base64 writes 16 bytes as 24
    // characters.
    EXPECT_EQ(key.size(), 24u);
    // Collecting the calls in a list, not in one flag, lets the test notice a callback that fires
    // twice or not at all.
    std::vector<bool> told;
    const auto tell = [&told](bool ok) { told.push_back(ok); };
    EXPECT_EQ(KelContentToolEncryption::Decrypt(key, "abc123", tell), "songs");
    EXPECT_EQ(told, std::vector<bool>{true});

    // Key bytes: the password cut to 16 bytes or filled with zeros.
    const auto k = KelContentToolEncryption::GetRijndaelManaged("abc123");
    // "abc123" fills indexes 0 to 5, so index 6 is the first filler byte.
    EXPECT_EQ(k[5], '3');
    EXPECT_EQ(k[6], 0);
    // Index 15 is the last key byte and holds 'f'; "XYZ" is cut off.
    EXPECT_EQ(KelContentToolEncryption::GetRijndaelManaged("0123456789abcdefXYZ")[15], 'f');
}

TEST(KelContentToolEncryption, WrongKeysAreOneFalseAndAnEmptyText) {
    // Encrypts arbitrary bytes with the derived key, which is passed as the initialization vector
    // too. This yields texts that decrypt properly but whose content must be refused.
    const auto encryptWith = [](const std::string& plain, const std::string& password) {
        const auto k = KelContentToolEncryption::GetRijndaelManaged(password);
        return Engine::Crypto::Base64Encode(Engine::Crypto::AesCbcEncrypt(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), k, k));
    };
    // The rows fail at different stages, from decoding to the check of the decrypted name. The
    // bytes C2 85 are valid UTF-8 for U+0085, so a check for well-formed text alone would let the
    // last row through.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not Base64", "***"},
        {"not whole blocks", Engine::Crypto::Base64Encode(std::vector<uint8_t>(5, 1))},
        {"another password", KelContentToolEncryption::Encrypt("songs", "zzz999")},
        {"empty name", encryptWith("", "abc123")},
        {"not UTF-8", encryptWith("so\xFFngs", "abc123")},
        {"control character", encryptWith("son\ngs", "abc123")},
        {"C1 control character", encryptWith("son\xC2\x85gs", "abc123")},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps an earlier case's message from satisfying the check
        // below.
        Engine::LogCapture log;
        std::vector<bool> told;
        EXPECT_EQ(
            KelContentToolEncryption::Decrypt(c.text, "abc123", [&told](bool ok) { told.push_back(ok); }), "")
            << c.what;
        EXPECT_EQ(told, std::vector<bool>{false}) << c.what;
        EXPECT_TRUE(Logged(log, "Decode Exception: ")) << c.what;
        EXPECT_FALSE(Logged(log, "abc123")) << c.what;
    }
}

TEST(ContentToolDeployment, EachValueFromItsVariableElseTheSettingsFile) {
    TestSupport::TempFolder dir;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load reads it.
    std::ofstream(dir / "deploy.json")
        << R"({"content_tool_host": "http://file-host", "content_tool_storage": 5,
        "content_tool_folder_key": "FILEKEY", "content_tool_password": "filepw"})";
    std::map<std::string, std::string> env = {
        {"GLOWDASH_CONTENT_TOOL_HOST", "http://env-host"},
        {"GLOWDASH_DEPLOYMENT_SETTINGS", (dir / "deploy.json").string()}};
    // The map is captured by reference, so the erase further down takes effect in the next Load
    // without a new lookup.
    const auto lookup = [&env](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    Engine::LogCapture log;
    // The path given here does not exist. The file values below can come only from the path in the
    // environment variable, which takes precedence.
    const auto d = ContentToolDeployment::Load(lookup, dir / "missing.json");
    EXPECT_EQ(d.ListingHost, "http://env-host");
    EXPECT_EQ(d.StorageBase, "");  // not a text: logged by name, no value
    EXPECT_EQ(d.FolderKey, "FILEKEY");
    EXPECT_EQ(d.Password, "filepw");
    EXPECT_TRUE(Logged(log, "content_tool_storage"));
    EXPECT_FALSE(Logged(log, "FILEKEY"));
    EXPECT_FALSE(Logged(log, "filepw"));

    // Without the variable Load turns to the missing default file. That is no error: file values
    // stay empty and the host still comes from the environment.
    env.erase("GLOWDASH_DEPLOYMENT_SETTINGS");
    const auto none = ContentToolDeployment::Load(lookup, dir / "missing.json");
    EXPECT_EQ(none.ListingHost, "http://env-host");
    EXPECT_TRUE(none.FolderKey.empty());
}

}  // namespace
