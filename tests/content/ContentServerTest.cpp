/*
 * Calls the listing and the file lookup directly on temporary folders, without sending requests.
 * Refusals arrive as exceptions that carry a status, and StatusOf turns them into plain numbers so
 * that names and expected answers can stand in tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/ContentServer.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
using Kelmora::ContentTool::ContentServer;
using Kelmora::ContentTool::ContentServerError;

// A call that returns normally counts as 200. Exceptions of other types pass through and fail the
// test.
int StatusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ContentServerError& e) {
        return e.Status;
    }
    return 200;
}

TEST(ContentServer, ListsTheFilesUnderAFolderWithSortableTimes) {
    TestSupport::TempFolder dir;
    fs::create_directories(dir / "songs" / "sub");
    std::ofstream(dir / "songs" / "b.mp3") << "b";
    std::ofstream(dir / "songs" / "sub" / "a.bin") << "a";
    fs::create_directories(dir / "songs" / "empty");
    fs::create_symlink(dir / "songs" / "b.mp3", dir / "songs" / "link.mp3");
    // Dated two days back so that the two times differ clearly, however coarse the file system's
    // clock is.
    fs::last_write_time(dir / "songs" / "b.mp3", fs::file_time_type::clock::now() - std::chrono::hours(48));
    const auto list = nlohmann::json::parse(ContentServer::Listing(dir.Path(), "songs"));
    ASSERT_EQ(list.size(), 2u);  // no folders, no links
    EXPECT_EQ(list[0]["Key"], "songs/b.mp3");
    EXPECT_EQ(list[1]["Key"], "songs/sub/a.bin");
    const std::string older = list[0]["LastModified"], newer = list[1]["LastModified"];
    EXPECT_EQ(older.size(), 24u);
    EXPECT_EQ(older.back(), 'Z');
    // Compared as text: the times must sort correctly as strings.
    EXPECT_LT(older, newer);
}

TEST(ContentServer, RefusesNamesOutsideTheFolder) {
    TestSupport::TempFolder dir;
    fs::create_directories(dir / "songs");
    std::ofstream(dir / "songs" / "a.mp3") << "a";
    std::ofstream(dir / "secret") << "s";
    // 400 is for names whose form is refused, 404 for well-formed names with nothing behind them.
    // "songs/.." would resolve to the folder itself and is refused all the same.
    struct Case {
        std::string name;
        int status;
    } folders[] = {{"songs", 200},    {"missing", 404}, {"", 400},     {"..", 400},
                   {"songs/..", 400}, {"a//b", 400},    {"x\ny", 400}, {"..\\x", 400}};
    for (const Case& c : folders)
        EXPECT_EQ(StatusOf([&] { ContentServer::Listing(dir.Path(), c.name); }), c.status) << c.name;
    // "songs" exists but is a folder, so as a file key it gives 404. "./secret" gets 400 although
    // the file is there, since the form of the name decides first.
    const Case keys[] = {{"songs/a.mp3", 200},     {"songs/b.mp3", 404}, {"songs", 404},
                         {"songs/../secret", 400}, {"./secret", 400},    {"/secret", 400}};
    for (const Case& c : keys)
        EXPECT_EQ(StatusOf([&] { ContentServer::StorageFile(dir.Path(), c.name); }), c.status) << c.name;
}

}  // namespace
