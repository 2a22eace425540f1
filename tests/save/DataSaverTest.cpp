/*
 * Exercises the save store against real files in temporary folders, along with the track records
 * it keeps and the file helper beside it. Most store tests plant bytes under the save's file name,
 * or save an object, then load it and check four things: the returned object, the file's bytes,
 * the log and the player's notice. A store hands back the object it last saved, so tests that want
 * the file's content build a second DataSaver over the same folder. Temporary folders keep the
 * cases apart, and the damaged inputs are made from one good fixture.
 */
#include "save/DataSaver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "save/FileUtilities.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

using namespace Lumenrun;

namespace {

// The store drops the leading slash and appends the type's name, so with DataSave this key becomes
// the file "game_data_v3_DataSave" that the tests plant and read by hand.
const std::string kPath = "/game_data_v3";

// Reads the whole file in binary mode, so no byte is translated. The stream is not checked: a name
// that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(GLOWDASH_TEST_FIXTURES) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files set aside beside the save: its name, ".unreadable-", a UTC time stamp, and a number
// when that name was taken.
std::vector<std::filesystem::path> SetAside(const std::filesystem::path& folder) {
    static const std::regex name(R"(game_data_v3_DataSave\.unreadable-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // The dot at the end of the prefix passes over the live save, whose name stops before it.
        // Whatever else follows that dot must match the full pattern, so a stray temporary file
        // fails the test too.
        if (file.starts_with("game_data_v3_DataSave.")) {
            EXPECT_TRUE(std::regex_match(file, name)) << file;
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(DataSave, RecordsAndTotals) {
    DataSave save;
    Engine::LogCapture log(true);
    EXPECT_EQ(save.AddUserTrackSave("/music/a.mp3", 120), "user_0");
    EXPECT_EQ(save.AddUserTrackSave("/music/b.mp3", 98), "user_1");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "user track index : 1"));
    // This reference is used again after content records have been added, so it relies on those
    // additions leaving user records in place.
    UserTrackSave& user = save.GetUserTrackSave("user_1");
    EXPECT_EQ(user.BPM, 98);
    EXPECT_EQ(user.AudioFilePath, "/music/b.mp3");
    EXPECT_EQ(user.StarsCount, 0);
    // Written out instead of EXPECT_THROW because the message is checked as well. Reaching FAIL
    // ends the test.
    try {
        save.GetUserTrackSave("user_9");
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "not found user track with songId user_9");
    }

    // The content records are an optional that stays unset until one is asked for, and the total
    // has to cope with that by giving 0.
    EXPECT_FALSE(save.ContentTracks.has_value());
    EXPECT_EQ(save.TotalScore(), 0);
    // Asking for an unknown content track creates its record, whereas an unknown user track
    // throws.
    ContentTrackSave& first = save.GetContentTrackSave("song_a");
    EXPECT_EQ(first.SongId, "song_a");
    EXPECT_FALSE(first.IsOpened || first.IsLevelComplete() || first.FilePath);
    first.Score = 1200;
    first.StarsCount = 2;
    EXPECT_EQ(&save.GetContentTrackSave("song_a"), &first);  // the same record, still valid
    save.GetContentTrackSave("song_b").Score = 800;
    user.Score = 5000;
    // 1200 + 800 = 2000; the 5000 on user_1 is left out.
    EXPECT_EQ(save.TotalScore(), 2000);  // own tracks do not count
    EXPECT_TRUE(first.IsLevelComplete());

    // The test is a case-sensitive prefix match on "user" with no underscore required, which is
    // why "username" counts and "User_0" does not.
    for (const char* id : {"user_0", "user", "username"}) EXPECT_TRUE(TrackSave::IsUserTrack(id)) << id;
    for (const char* id : {"song_user", "User_0", ""}) EXPECT_FALSE(TrackSave::IsUserTrack(id)) << id;
}

TEST(DataSaver, LoadAndSaveShareTheSavedObject) {
    TestSupport::TempFolder folder;
    DataSaver saver(folder.Path());
    Engine::LogCapture log(true);

    auto fresh = saver.Load<DataSave>(kPath);  // fresh install
    EXPECT_EQ(*fresh, DataSave{});
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, (folder / "game_data_v3_DataSave").string()));

    auto a = saver.Load<DataSave>(kPath);
    auto b = saver.Load<DataSave>(kPath);
    // Shared pointers compare by address here. Loading alone does not make the store remember an
    // object; only the save below does.
    EXPECT_NE(a, b);  // separate objects before the first save
    a->Orbs = 10;
    b->Orbs = 20;
    saver.Save(kPath, b);
    EXPECT_EQ(saver.Load<DataSave>(kPath), b);  // from now on, the saved object itself
    // A second store has nothing remembered, so 20 can only come from the file. The 10 set on the
    // unsaved object is lost.
    EXPECT_EQ(DataSaver(folder.Path()).Load<DataSave>(kPath)->Orbs, 20);  // and in the file
}

TEST(DataSaver, AnUnreadableFileIsSetAsideAndGivesAnEmptySave) {
    auto typical = Fixture("b_typical.bin");
    std::vector<uint8_t> wrongClass = Fixture("b_typical.bin");
    // "Lumenrun.DataSave" -> "Lumenrun.DataSafe": a valid graph of another class.
    auto at = std::search(wrongClass.begin(), wrongClass.end(), std::begin("DataSave") + 0,
                          std::end("DataSave") - 1);
    // The search leaves out the literal's closing zero byte. Without a match the write below would
    // land past the end, so the test stops here.
    ASSERT_NE(at, wrongClass.end());
    // Index 6 of "DataSave" is the 'v'. Swapping one letter keeps the name's length, so the length
    // stored before it still holds and only the class is wrong.
    at[6] = 'f';
    std::vector<uint8_t> flipped = typical;
    flipped[0x5d] = 0x63;  // the root's record type
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"truncated", std::vector<uint8_t>(typical.begin(), typical.begin() + typical.size() / 2)},
        {"no message end", std::vector<uint8_t>(typical.begin(), typical.end() - 1)},
        {"corrupt", flipped},
        {"another class", wrongClass},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TestSupport::TempFolder folder;
        Engine::FileSystem::WriteAtomic(folder / "game_data_v3_DataSave", bytes);
        // Capturing starts after the file is planted, so the single warning expected below belongs
        // to the store's own work.
        Engine::LogCapture log(true);
        DataSaver saver(folder.Path());
        EXPECT_EQ(*saver.Load<DataSave>(kPath), DataSave{});

        // The file now lies beside, under a name of its own, with its bytes.
        EXPECT_FALSE(Engine::FileSystem::FileExists(folder / "game_data_v3_DataSave"));
        const auto files = SetAside(folder.Path());
        // An assertion rather than an expectation, since files[0] is read next.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(Engine::FileSystem::ReadBytes(files[0]), bytes);
        const auto warnings = log.Texts(Engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        // The log carries the full path, while the player's notice is only required to carry the
        // file name.
        EXPECT_NE(warnings[0].find(files[0].string()), std::string::npos) << warnings[0];

        // The player is told once.
        const auto notice = saver.TakeNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find(files[0].filename().string()), std::string::npos) << *notice;
        // Taking the notice clears it, so a caller that polls shows it once.
        EXPECT_FALSE(saver.TakeNotice());

        // Saving afterwards leaves the set-aside file alone.
        auto save = std::make_shared<DataSave>();
        save->Orbs = 7;
        saver.Save(kPath, save);
        EXPECT_EQ(Engine::FileSystem::ReadBytes(files[0]), bytes);
    }
}

TEST(DataSaver, MissingOrEmptyFilesGiveAnEmptySaveWithoutANotice) {
    // A file of zero bytes counts as no save at all: it is not set aside and nobody is warned,
    // unlike the five bytes of "hello" above.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        TestSupport::TempFolder folder;
        if (empty) Engine::FileSystem::WriteAtomic(folder / "game_data_v3_DataSave", {});
        Engine::LogCapture log(true);
        DataSaver saver(folder.Path());
        EXPECT_EQ(*saver.Load<DataSave>(kPath), DataSave{});
        EXPECT_TRUE(SetAside(folder.Path()).empty());
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
        EXPECT_FALSE(saver.TakeNotice());
    }
}

TEST(DataSaver, ASetAsideFileIsNeverOverwritten) {
    TestSupport::TempFolder folder;
    DataSaver saver(folder.Path());
    Engine::LogCapture log(true);
    const std::vector<std::vector<uint8_t>> contents = {{'o', 'n', 'e'}, {'t', 'w', 'o'}, {'3'}};
    // The rounds usually fall within one second and so share a time stamp; the number at the end
    // of the name then keeps them apart. A failed load is not remembered, so each round reads the
    // disk again.
    for (const auto& bytes : contents) {
        Engine::FileSystem::WriteAtomic(folder / "game_data_v3_DataSave", bytes);
        saver.Load<DataSave>(kPath);
    }
    // Compared as texts: sorting byte vectors trips a false -Wstringop-overread of g++ 12 at -O3.
    std::vector<std::string> kept;
    for (const auto& file : SetAside(folder.Path())) {
        const auto bytes = Engine::FileSystem::ReadBytes(file);
        kept.emplace_back(bytes.begin(), bytes.end());
    }
    // Sorting by content makes the comparison independent of which stamp or number each file
    // received.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"3", "one", "two"}));
}

// Earlier builds wrote in place, leaving an older, longer file's tail behind the message end.
TEST(DataSaver, ReadsFilesWithATailAndWritesWithout) {
    TestSupport::TempFolder folder;
    auto typical = Fixture("b_typical.bin");
    std::vector<uint8_t> withTail = typical;
    // Reading has to stop at the message end and ignore the 300 bytes after it.
    withTail.insert(withTail.end(), 300, 0x42);
    Engine::FileSystem::WriteAtomic(folder / "game_data_v3_DataSave", withTail);
    DataSaver saver(folder.Path());
    auto save = saver.Load<DataSave>(kPath);
    EXPECT_EQ(save->Orbs, 1234);
    EXPECT_EQ(save->UserTracks.size(), 2u);
    saver.Save(kPath, save);
    // Equality with the fixture shows two things: the tail is gone, and an unchanged save is
    // encoded back to the very same bytes.
    EXPECT_EQ(Engine::FileSystem::ReadBytes(folder / "game_data_v3_DataSave"), typical);
}

TEST(DataSaver, AFailedWriteRaisesAndKeepsThePreviousObject) {
    TestSupport::TempFolder folder;
    DataSaver saver(folder.Path());
    auto first = std::make_shared<DataSave>();
    first->Orbs = 1;
    saver.Save(kPath, first);
    auto before = Engine::FileSystem::ReadBytes(folder / "game_data_v3_DataSave");

    // A folder where the file should be: the write cannot replace it.
    Engine::FileSystem::CreateFolder(folder / "blocked_DataSave");
    auto second = std::make_shared<DataSave>();
    second->Orbs = 2;
    // The key "/blocked" maps to the folder just made. The error must reach the caller, as a
    // synchronous save has no other way to report it.
    EXPECT_THROW(saver.Save("/blocked", second), Engine::FileError);
    // The same object, not merely an equal one: a failure under another key leaves this key's
    // entry alone.
    EXPECT_EQ(saver.Load<DataSave>(kPath), first);

    EXPECT_EQ(Engine::FileSystem::ReadBytes(folder / "game_data_v3_DataSave"), before);
}

// The data folder removed while the game ran: made again, and the result is written.
TEST(DataSaver, AMissingDataFolderIsMadeAgainBeforeSaving) {
    TestSupport::TempFolder folder;
    const auto data = folder / "data";
    DataSaver saver(data);
    auto save = std::make_shared<DataSave>();
    save->Orbs = 7;
    saver.Save(kPath, save);
    std::filesystem::remove_all(data);
    // The object is the one already remembered, changed in place. The store must still write it,
    // and must not assume the folder it used before is there.
    save->Orbs = 8;
    saver.Save(kPath, save);
    EXPECT_EQ(DataSaver(data).Load<DataSave>(kPath)->Orbs, 8);
}

TEST(FileUtilities, Operations) {
    TestSupport::TempFolder folder;
    Kelmora::Utils::FileUtilities files(folder.Path());
    EXPECT_EQ(files.GetWritablePath("tracks/a.mp3"), folder.Path().string() + "/tracks/a.mp3");

    const std::vector<uint8_t> bytes = {1, 2, 3};
    // The last argument tells whether the name is already a full path; false places it under the
    // helper's folder. The returned path is full, so it can be passed back with true.
    auto saved = files.SaveFile(bytes, "tracks/a.mp3", false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (folder / "tracks/a.mp3").string());
    EXPECT_EQ(files.LoadFile("tracks/a.mp3", false), bytes);
    EXPECT_EQ(files.LoadFile(*saved, true), bytes);
    // Empty names, missing files and paths leading out of the folder give an empty result instead
    // of throwing.
    EXPECT_FALSE(files.LoadFile("", false));
    EXPECT_FALSE(files.LoadFile("tracks/none.mp3", false));
    EXPECT_FALSE(files.SaveFile(bytes, "", false));
    EXPECT_FALSE(files.SaveFile(bytes, "../outside.mp3", false));  // stays inside the folder
    EXPECT_FALSE(Engine::FileSystem::FileExists(folder.Path().parent_path() / "outside.mp3"));

    auto listed = files.GetFiles("tracks", false);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, std::vector<std::string>{(folder / "tracks/a.mp3").string()});
    EXPECT_FALSE(files.GetFiles("nothing", false));
    EXPECT_FALSE(files.GetFiles("", false));

    // Asking about a file has a side effect: the folders above it are created even though the
    // answer is no.
    EXPECT_FALSE(files.IsFileExist("new/dir/file", false));
    EXPECT_TRUE(Engine::FileSystem::FolderExists(folder / "new/dir"));  // the parent was created
    EXPECT_TRUE(files.IsFileExist("tracks/a.mp3", false));

    files.CreateDirectory("made");
    EXPECT_TRUE(Engine::FileSystem::FolderExists(folder / "made"));

    // Static, so it knows no base folder and needs a full path. The delete that follows relies on
    // the bytes being on disk once this returns.
    EXPECT_TRUE(Kelmora::Utils::FileUtilities::SaveFileOtherThread(bytes, (folder / "abs/b").string()));
    EXPECT_TRUE(files.DeleteFile("abs/b", false));
    // The file is already gone, and deleting nothing reports false.
    EXPECT_FALSE(files.DeleteFile("abs/b", false));
    EXPECT_FALSE(files.DeleteFile("", false));
}

TEST(DataSaver, TheContextsInstanceIsTheInstalledOne) {
    TestSupport::HeadlessEngine engine;
    // Asking before anything is installed is a programming error and throws; no store is made on
    // demand.
    EXPECT_THROW(DataSaver::Instance(), std::logic_error);
    TestSupport::TempFolder folder;
    DataSaver& installed = DataSaver::Install(folder.Path());
    EXPECT_EQ(&DataSaver::Instance(), &installed);
    auto save = std::make_shared<DataSave>();
    DataSaver::Instance().Save(kPath, save);
    EXPECT_TRUE(Engine::FileSystem::FileExists(folder / "game_data_v3_DataSave"));
    // The second install puts a new store in place, which reads its own object from the file. The
    // earlier reference is not used after this point.
    EXPECT_EQ(DataSaver::Install(folder.Path()).Load<DataSave>(kPath) == save,
              false);  // a new run remembers nothing
}
