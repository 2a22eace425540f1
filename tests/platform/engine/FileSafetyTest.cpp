// Reads that cannot hang or exhaust memory, writes that replace only regular files, the leftovers
// of killed writes and the data folder's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/DataFolderLock.hpp"
#include "platform/engine/FileSystem.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
namespace FS = Engine::FileSystem;
using TestSupport::TempFolder;

// A character device of our own (the same as /dev/null), where the system lets us make one.
bool MakeDevice(const fs::path& path) {
    // Making device nodes usually needs root; false tells the caller to leave that case out.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Reads with a plain stream, so written files are checked without relying on the code under test.
// A missing file gives an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FileSafety, ReadsRefuseWhatIsNoRegularFileAndWhatIsTooLargeBeforeReading) {
    TempFolder dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // nobody ever writes: a blocking open would hang
    const auto sparse = dir / "sparse";
    {
        std::ofstream(sparse) << "";
        // The size is computed in 64 bits, because 2 << 30 does not fit a 32-bit int. It is 128
        // times the 16 MiB limit used below.
        fs::resize_file(sparse, uint64_t{2} << 30);  // 2 GiB of nothing, no disk used
    }
    const auto small = dir / "small";
    std::ofstream(small) << "12345";
    struct Case {
        fs::path path;
        uint64_t limit;
        const char* fragment;
        bool tooLarge;
    };
    // /dev/zero never ends, so waiting for the end of the file would exhaust memory. The small
    // file is one byte over its limit.
    for (const Case& c :
         {Case{fifo, FS::Limits::Save, "not a regular file (a FIFO)", false},
          Case{"/dev/zero", FS::Limits::Save, "not a regular file (a device)", false},
          Case{dir.Path(), FS::Limits::Save, "not a regular file (a folder)", false},
          Case{sparse, FS::Limits::Save, "at most 16777216", true}, Case{small, 4, "at most 4", true}}) {
        // Caught by hand rather than with EXPECT_THROW, since both the message and the exact type
        // matter.
        try {
            FS::ReadBytes(c.path, c.limit);
            ADD_FAILURE() << c.path << " was read";
        } catch (const Engine::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            // Callers can catch FileError for any refusal, yet still tell a file that is too large
            // from one of the wrong kind.
            EXPECT_EQ(dynamic_cast<const Engine::FileTooLarge*>(&e) != nullptr, c.tooLarge) << e.what();
        }
        EXPECT_THROW(FS::CheckReadable(c.path, c.limit), Engine::FileError) << c.path;
    }
    // The limit is inclusive: 5 bytes pass with a limit of 5.
    EXPECT_EQ(FS::ReadText(small, 5), "12345");
    EXPECT_NO_THROW(FS::CheckReadable(small, 5));
}

TEST(FileSafety, WritesReplaceOnlyRegularFiles) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    const bool device = MakeDevice(dir / "device");
    for (const char* name : {"fifo", "folder", "device"}) {
        if (std::string(name) == "device" && !device) continue;
        const auto target = dir / name;
        // symlink_status looks at the entry itself without following links, so a replacement by a
        // regular file shows as a changed type.
        const auto kind = fs::symlink_status(target).type();
        EXPECT_THROW(FS::WriteTextAtomic(target, "x"), Engine::FileError) << name;
        EXPECT_EQ(fs::symlink_status(target).type(), kind) << name << " was replaced";
    }
    if (!device) GTEST_LOG_(INFO) << "no device node made here (not permitted); that case is skipped";
    // Nothing is left beside them.
    int entries = 0;
    // Temporary files have names starting with a dot, so counting those finds any that a refused
    // write left.
    for (const auto& e : fs::directory_iterator(dir.Path()))
        entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
}

TEST(FileSafety, WritesFollowLinksOnlyInsideTheirFolder) {
    TempFolder dir;
    const auto data = dir / "data";
    fs::create_directories(data / "sub");
    std::ofstream(dir / "outside.txt") << "keep";
    std::ofstream(data / "sub" / "real.txt") << "old";
    // A relative target is resolved from the folder holding the link, here data. This one stays
    // inside it, the next climbs out with "..", and the third is absolute.
    fs::create_symlink("sub/real.txt", data / "inside");
    fs::create_symlink("../outside.txt", data / "outward");
    fs::create_symlink("/dev/null", data / "to-device");

    FS::WriteTextAtomic(data / "inside", "new");
    EXPECT_TRUE(fs::is_symlink(data / "inside"));  // the link stays, its target is replaced
    EXPECT_EQ(Read(data / "sub" / "real.txt"), "new");

    // Refused even though the target is an ordinary file that could be written: what counts is
    // where the link leads.
    EXPECT_THROW(FS::WriteTextAtomic(data / "outward", "x"), Engine::FileError);
    EXPECT_EQ(Read(dir / "outside.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(data / "outward"));
    EXPECT_THROW(FS::WriteTextAtomic(data / "to-device", "x"), Engine::FileError);
    // Matters most when the tests run as root, where a rename over the system's device could
    // succeed.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(FileSafety, LeftoversOfKilledWritesAreRemoved) {
    TempFolder dir;
    std::ofstream(dir / ".game_data_v3_DataSave.tmp-123-0") << "half";
    std::ofstream(dir / ".preferences.json.tmp-99-4") << "half";
    std::ofstream(dir / "game_data_v3_DataSave") << "whole";
    std::ofstream(dir / "notes.tmp-1") << "not ours";  // not hidden: not a temporary file of ours
    // Only names that are hidden and carry the .tmp- marker go, whatever process number follows
    // it. The finished save and the visible file stay.
    EXPECT_EQ(FS::RemoveLeftoverTemporaries(dir.Path()), 2);
    EXPECT_TRUE(fs::exists(dir / "game_data_v3_DataSave"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-1"));
    // A folder that does not exist yet has nothing to clean, so it is no error.
    EXPECT_EQ(FS::RemoveLeftoverTemporaries(dir / "missing"), 0);
}

TEST(DataFolderLock, OneHolderAtATimeAndAReleasedLockNeverBlocks) {
    TempFolder dir;
    const auto data = dir / "new" / "data";
    EXPECT_FALSE(Engine::DataFolderLock::AcquireIfDataFolder(data.parent_path()));  // no lock file there
    {
        // The lock lasts as long as this object, so everything up to the closing brace runs with
        // the folder taken.
        auto held = Engine::DataFolderLock::Acquire(data);  // makes the folder
        EXPECT_TRUE(fs::is_regular_file(data / Engine::DataFolderLock::FileName));
        try {
            // The same process is refused as well. Plain fcntl record locks belong to a process
            // and would be granted a second time here.
            Engine::DataFolderLock::Acquire(data);
            ADD_FAILURE() << "a second lock was granted";
        } catch (const Engine::DataFolderBusy& e) {
            EXPECT_STREQ(e.what(), "Glow Dash is already running with this data folder");
        }
        EXPECT_THROW(Engine::DataFolderLock::AcquireIfDataFolder(data), Engine::DataFolderBusy);
        // Another process sees it held too.
        const pid_t child = ::fork();
        // The child reports through its exit code, 0 for a granted lock and 3 for a busy folder.
        // It leaves with _exit so that it never goes on with the rest of the test or runs the
        // parent's cleanup.
        if (child == 0) {
            try {
                Engine::DataFolderLock::Acquire(data);
                ::_exit(0);
            } catch (const Engine::DataFolderBusy&) {
                ::_exit(3);
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal does not give 3 either, so a crash is not mistaken for a busy
        // lock.
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    // The lock file stays behind, as after a killed game: it does not block.
    EXPECT_TRUE(fs::exists(data / Engine::DataFolderLock::FileName));
    // The returned lock is a temporary and released at the end of this statement, which is why the
    // next line can take it again.
    EXPECT_NO_THROW(Engine::DataFolderLock::Acquire(data));
    EXPECT_TRUE(Engine::DataFolderLock::AcquireIfDataFolder(data).has_value());
}
