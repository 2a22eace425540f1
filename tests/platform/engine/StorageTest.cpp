/*
 * Checks two file-backed stores: Preferences, which keeps text values in one JSON file, and
 * Resources, which loads content by relative path under a root folder. Each test but the last
 * works in its own temporary folder. Where persistence matters, the file is read back through a
 * second instance or a JSON parser, so the check sees what reached the disk and not what is held
 * in memory.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/engine/Resources.hpp"
#include "support/TempFolder.hpp"

namespace fs = std::filesystem;
using namespace Engine;
using TestSupport::TempFolder;

TEST(Preferences, SurviveRestart) {
    TempFolder dir;
    fs::path file = dir / Preferences::FileName;
    {
        Preferences prefs(file);
        EXPECT_EQ(prefs.GetString("lastLoadedScene", "none"), "none");
        prefs.SetString("lastLoadedScene", "Menu");
        // JSON needs the quotes and the line break escaped, and the last byte is not valid UTF-8,
        // so saving has to cope with text that cannot be written as it stands.
        prefs.SetString("quote", "a \"b\"\n\xff");
        prefs.SetString("gone", "x");
        prefs.DeleteKey("gone");
    }
    Preferences again(file);
    EXPECT_EQ(again.GetString("lastLoadedScene"), "Menu");
    EXPECT_TRUE(again.HasKey("quote"));
    EXPECT_FALSE(again.HasKey("gone"));
    again.DeleteAll();
    // A fresh instance reads the file while the old one is still alive, so DeleteAll itself must
    // have written the change.
    EXPECT_FALSE(Preferences(file).HasKey("lastLoadedScene"));
}

TEST(Preferences, MalformedFileStartsEmptyAndIsReplaced) {
    TempFolder dir;
    fs::path file = dir / Preferences::FileName;
    for (const char* content : {"{\"a\": ", "[1,2]", "\x00\x01"}) {
        FileSystem::WriteTextAtomic(file, content);
        LogCapture capture(true);
        Preferences prefs(file);
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1u) << content;
        prefs.SetString("a", "1");
        EXPECT_EQ(Preferences(file).GetString("a"), "1");
    }
}

// Values of other kinds than text: numbers and booleans survive reading and rewriting; the rest is
// dropped with one warning whose key is escaped, not printed raw.
TEST(Preferences, NumbersAndBooleansAreKeptAndOtherKindsWarned) {
    TempFolder dir;
    fs::path file = dir / Preferences::FileName;
    // The doubled backslash leaves a JSON escape in the file, so the parsed key holds a real
    // escape character.
    FileSystem::WriteTextAtomic(
        file,
        "{\"volume\": 0.5, \"count\": 3, \"music\": true, \"name\": \"x\", \"list\": [1], "
        "\"bad\\u001b[31m\": {}, \"none\": null}");
    LogCapture capture(true);
    {
        Preferences prefs(file);
        EXPECT_EQ(prefs.GetString("volume"), "0.5");
        EXPECT_EQ(prefs.GetString("count"), "3");
        EXPECT_EQ(prefs.GetString("music"), "true");
        EXPECT_FALSE(prefs.HasKey("list"));
        // The list and the oddly named object share this one warning.
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"list\" (array)"));
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"bad\\u001b[31m\" (object)"));
        EXPECT_FALSE(capture.Contains(LogLevel::Warning, "\x1b"));
        prefs.SetString("name", "y");  // rewrites the file
    }
    const auto doc = nlohmann::json::parse(FileSystem::ReadText(file));
    // Compared as JSON values: a volume rewritten as the text "0.5" would not equal the number
    // 0.5.
    EXPECT_EQ(doc["volume"], 0.5);
    EXPECT_EQ(doc["count"], 3);
    EXPECT_EQ(doc["music"], true);
    EXPECT_EQ(doc["name"], "y");
}

TEST(Preferences, FailedWriteKeepsValueAndLogsError) {
    TempFolder dir;
    LogCapture capture(true);
    // A folder where the file should be: the write cannot replace it.
    Engine::FileSystem::CreateFolder(dir / Preferences::FileName);
    Preferences prefs(dir / Preferences::FileName);
    prefs.SetString("k", "v");
    EXPECT_EQ(prefs.GetString("k"), "v");
    // The count takes in construction too, so opening the store on a folder and failing to write
    // it log one error between them.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

TEST(Resources, FindsByPathWithOrWithoutExtension) {
    TempFolder dir;
    FileSystem::CreateFolder(dir / "Maps");
    // The name has two dots, so "song.v2" looks as if it already had an extension and must still
    // be found.
    FileSystem::WriteTextAtomic(dir / "Maps" / "song.v2.txt", "notes");
    FileSystem::WriteTextAtomic(dir / "Maps" / "raw", "raw");
    FileSystem::WriteAtomic(dir / "blob.bin", std::vector<uint8_t>{1, 2, 3});
    Resources res(dir.Path());
    EXPECT_EQ(res.LoadText("Maps/song.v2"), "notes");
    EXPECT_EQ(res.LoadText("Maps/song.v2.txt"), "notes");
    EXPECT_EQ(res.LoadText("Maps/raw"), "raw");
    EXPECT_EQ(res.LoadBytes("blob"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(res.LoadText("Maps/absent"));
    EXPECT_FALSE(res.LoadText("Nowhere/absent"));
}

TEST(Resources, RefusesPathsLeavingTheRoot) {
    TempFolder dir;
    FileSystem::CreateFolder(dir / "assets");
    // The file really exists, so "../secret" fails because it is refused and not because nothing
    // is there.
    FileSystem::WriteTextAtomic(dir / "secret", "s");
    Resources res(dir / "assets");
    LogCapture capture(true);
    for (const char* p : {"../secret", "/etc/passwd", "", "a//b", "./x", "a\\..\\b", "Maps/\n"}) {
        EXPECT_FALSE(res.LoadText(p)) << p;
    }
    // One warning for each of the seven paths; the empty results alone could also mean missing
    // files.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 7u);
}

TEST(Resources, DefaultRootIsTheSourceAssetsFolder) {
    if (std::getenv("GLOWDASH_ASSETS_DIR") != nullptr) GTEST_SKIP() << "overridden by the environment";
    EXPECT_EQ(Resources::DefaultRoot(), fs::path(GLOWDASH_SOURCE_ASSETS));
}
