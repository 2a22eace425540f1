/*
 * Checks the file helpers on real temporary folders, and the choice of the data folder on made-up
 * environments. Writes must either replace a file completely or leave the old one alone, with no
 * temporary file beside it. Failures are told apart by exception type, while ordinary outcomes
 * such as a taken name or nothing to delete come back as false. Names makes listings comparable.
 */
#include "platform/engine/FileSystem.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/engine/DataFolder.hpp"
#include "support/TempFolder.hpp"

namespace fs = std::filesystem;
using namespace Engine;
using TestSupport::TempFolder;

namespace {
// Keeps just the last path component and sorts, because folders are listed in no fixed order.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST(FileSystem, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    TempFolder dir;
    fs::path file = dir / "save";
    FileSystem::WriteTextAtomic(file, "first");
    FileSystem::WriteTextAtomic(file, "second, longer");
    EXPECT_EQ(FileSystem::ReadText(file), "second, longer");
    // 0 and 255 would not survive handling as C strings or text.
    std::vector<uint8_t> bytes{0, 1, 255};
    FileSystem::WriteAtomic(file, bytes);
    EXPECT_EQ(FileSystem::ReadBytes(file), bytes);
    // ListFiles includes hidden files, so a forgotten temporary file would show up here.
    EXPECT_EQ(Names(FileSystem::ListFiles(dir.Path())), std::vector<std::string>{"save"});
}

TEST(FileSystem, FailedAtomicWriteKeepsOldFile) {
    TempFolder dir;
    fs::path file = dir / "keep";
    FileSystem::WriteTextAtomic(file, "old");
    // The target is a folder now: the rename fails, the temp file must go.
    fs::path blocker = dir / "blocker";
    fs::create_directory(blocker);
    fs::create_directory(blocker / "inner");
    EXPECT_THROW(FileSystem::WriteTextAtomic(blocker, "new"), FileError);
    // The parent folder is not created on the way; its absence is reported as such.
    EXPECT_THROW(FileSystem::WriteTextAtomic(dir / "missing" / "x", "new"), FileNotFound);
    EXPECT_EQ(FileSystem::ReadText(file), "old");
    // Folders are left out of the listing, so "blocker" does not appear.
    EXPECT_EQ(Names(FileSystem::ListFiles(dir.Path())), std::vector<std::string>{"keep"});
}

TEST(FileSystem, RenameNewNeverReplaces) {
    const struct {
        const char* name;
        // Puts something at the target path before the rename. Lambdas without captures convert to
        // this plain function pointer.
        void (*makeTarget)(const fs::path&);
        bool renamed;
        const char* toText;  // what "to" holds afterwards when it is a file
    } cases[] = {
        {"nothing there", [](const fs::path&) {}, true, "moved"},
        {"a file there", [](const fs::path& t) { FileSystem::WriteTextAtomic(t, "kept"); }, false, "kept"},
        {"a folder there", [](const fs::path& t) { fs::create_directory(t); }, false, nullptr},
        {"a dangling link there", [](const fs::path& t) { fs::create_symlink(t.string() + "-gone", t); },
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no target is left over from the one before.
        TempFolder dir;
        FileSystem::WriteTextAtomic(dir / "from", "moved");
        c.makeTarget(dir / "to");
        // A taken name gives false, not an exception, and the source stays where it was.
        EXPECT_EQ(FileSystem::RenameNew(dir / "from", dir / "to"), c.renamed);
        EXPECT_EQ(FileSystem::FileExists(dir / "from"), !c.renamed);
        if (!c.renamed) {
            EXPECT_EQ(FileSystem::ReadText(dir / "from"), "moved");
        }
        // For the dangling link FileExists says false although the name is taken. Testing for
        // existence first would therefore not be enough to protect it.
        ASSERT_EQ(FileSystem::FileExists(dir / "to"), c.toText != nullptr);
        if (c.toText != nullptr) {
            EXPECT_EQ(FileSystem::ReadText(dir / "to"), c.toText);
        }
    }
    TempFolder dir;
    // A missing source is an error, unlike a taken target.
    EXPECT_THROW(FileSystem::RenameNew(dir / "absent", dir / "to"), FileNotFound);
}

TEST(FileSystem, ErrorsAreDistinct) {
    TempFolder dir;
    EXPECT_THROW(FileSystem::ReadBytes(dir / "absent"), FileNotFound);
    EXPECT_THROW(FileSystem::ListFiles(dir / "absent"), FileNotFound);
    EXPECT_THROW(FileSystem::ReadBytes(dir.Path()), FileError);
    EXPECT_FALSE(FileSystem::Delete(dir / "absent"));
    // Root passes permission checks, so the rest could not fail as expected. The checks above have
    // already run by then.
    if (::geteuid() == 0) GTEST_SKIP() << "access checks do not apply to root";
    fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // Has to be written before the mode is set to 0, which shuts this process out as well.
    FileSystem::WriteTextAtomic(locked / "f", "x");
    ::chmod(locked.c_str(), 0);
    // Both calls need the folder locked. The mode is restored afterwards so that the temporary
    // folder can be emptied.
    EXPECT_THROW(FileSystem::ListFolders(locked), FileAccessDenied);
    EXPECT_THROW(FileSystem::ReadBytes(locked / "f"), FileAccessDenied);
    ::chmod(locked.c_str(), 0755);
}

TEST(FileSystem, ListsByPatternAndKind) {
    TempFolder dir;
    for (const char* name : {"a.mp3", "b.ogg", ".c.mp3", "d.txt", "e.MP3"})
        FileSystem::WriteTextAtomic(dir / name, "x");
    FileSystem::CreateFolder(dir / "sub" / "deeper");
    FileSystem::CreateFolder(dir / "sub");  // exists already: no error
    FileSystem::CreateFolder(dir / "x.mp3");
    // Matching respects case, so e.MP3 is left out, and unlike in a shell '*' also matches a
    // leading dot. The folder x.mp3 fits the pattern but is no file.
    EXPECT_EQ(Names(FileSystem::ListFiles(dir.Path(), "*.mp3")),
              (std::vector<std::string>{".c.mp3", "a.mp3"}));
    EXPECT_EQ(Names(FileSystem::ListFiles(dir.Path(), "?.ogg")), std::vector<std::string>{"b.ogg"});
    // Only direct children are listed, so "deeper" is missing.
    EXPECT_EQ(Names(FileSystem::ListFolders(dir.Path())), (std::vector<std::string>{"sub", "x.mp3"}));
    EXPECT_TRUE(FileSystem::FolderExists(dir / "sub" / "deeper"));
    EXPECT_FALSE(FileSystem::FileExists(dir / "sub"));
    EXPECT_TRUE(FileSystem::Delete(dir / "d.txt"));
    EXPECT_FALSE(FileSystem::FileExists(dir / "d.txt"));
}

TEST(DataFolder, ResolutionOrder) {
    struct Case {
        std::optional<std::string> cli;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // The command line wins, then the program's own variable; both are used as they stand.
    // XDG_DATA_HOME and HOME get a subfolder added. Empty strings count as not set (third case),
    // and a relative XDG_DATA_HOME is passed over in favour of HOME (fourth case).
    const std::vector<Case> cases = {
        {"/cli", {{"GLOWDASH_DATA_DIR", "/env"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/cli"},
        {std::nullopt, {{"GLOWDASH_DATA_DIR", "/env"}, {"XDG_DATA_HOME", "/xdg"}}, "/env"},
        {"", {{"GLOWDASH_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/xdg/glowdash"},
        {std::nullopt, {{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/p"}}, "/home/p/.local/share/glowdash"},
        {std::nullopt, {{"HOME", "/home/p"}}, "/home/p/.local/share/glowdash"},
    };
    for (const Case& c : cases) {
        // Stands in for getenv, with null for an unset variable, so the test does not depend on
        // the real environment. The pointers stay valid because c.env outlives the call.
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(ResolveDataFolder(c.cli, lookup), fs::path(c.expected)) << c.expected;
    }
    // With nothing to go by it throws instead of guessing a folder.
    EXPECT_THROW(ResolveDataFolder(std::nullopt, [](const char*) -> const char* { return nullptr; }),
                 std::runtime_error);
}
