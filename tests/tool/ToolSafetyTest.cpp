// The tool against hostile inputs and outputs: FIFOs, devices and sparse files read, devices and
// FIFOs as outputs, names that are not UTF-8, a game holding the data folder, a far-note MIDI.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/DataFolderLock.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;
using TestSupport::RunProgram;
using TestSupport::RunTool;
using TestSupport::TempFolder;
using TestSupport::ToolResult;

// Every subcommand that reads a file, with FILE where the file goes and OUT for an output.
const std::vector<std::vector<std::string>>& ReadingCommands() {
    static const std::vector<std::vector<std::string>> commands = {
        {"save", "dump", "FILE"},
        {"save", "write", "FILE", "OUT"},
        {"catalogue", "read", "FILE"},
        {"map", "read", "FILE"},
        {"level", "FILE"},
        {"midi", "dump", "FILE"},
        {"content", "notes", "FILE"},
        {"content", "encrypt", "FILE", "OUT", "--pass-phrase", "p", "--salt", "0011223344556677"},
        {"content", "render", "FILE", "OUT.wav"},
        {"content", "map", "FILE", "OUT"},
        {"audio", "info", "FILE"},
        {"bpm", "FILE"},
    };
    return commands;
}

ToolResult RunWith(const std::vector<std::string>& command, const fs::path& file, const fs::path& dir) {
    std::vector<std::string> args;
    for (const std::string& a : command) {
        if (a == "FILE")
            args.push_back(file.string());
        else if (a.rfind("OUT", 0) == 0)
            args.push_back((dir / ("out" + a.substr(3))).string());
        else
            args.push_back(a);
    }
    // A stuck read would never end: `timeout` turns it into a failure of this test.
    args.insert(args.begin(), GLOWDASH_TOOL_PATH);
    args.insert(args.begin(), "20");
    return RunProgram("timeout", args);
}

void ExpectOneLineFailure(const ToolResult& run, const std::string& what) {
    EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
}

}  // namespace

TEST(ToolSafety, EveryReadingSubcommandRefusesFifosDevicesAndHugeFilesUnread) {
    TempFolder dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto sparse = dir / "sparse";
    std::ofstream(sparse) << "";
    fs::resize_file(sparse, uint64_t{2} << 30);
    for (const auto& command : ReadingCommands()) {
        const std::string name = command[0] + " " + command[1];
        for (const fs::path& file : {fifo, fs::path("/dev/zero"), sparse}) {
            const ToolResult run = RunWith(command, file, dir.Path());
            ExpectOneLineFailure(run, name + " " + file.string());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ToolSafety, WritesNeverReplaceDevicesFifosOrFolders) {
    TempFolder dir;
    std::ofstream(dir / "save.json") << "{}";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const char* name : {"fifo", "folder", "device"}) {
        if (std::string(name) == "device" && !device) continue;
        const auto kind = fs::symlink_status(dir / name).type();
        const ToolResult run =
            RunTool({"save", "write", (dir / "save.json").string(), (dir / name).string()});
        ExpectOneLineFailure(run, name);
        EXPECT_NE(run.err.find("not replaced"), std::string::npos) << run.err;
        EXPECT_EQ(fs::symlink_status(dir / name).type(), kind) << name;
    }
}

// Output names that are not UTF-8: the file is written and the JSON names it with U+FFFD.
TEST(ToolSafety, OutputNamesThatAreNotUtf8AreWrittenAndPrintedReplaced) {
    TempFolder dir;
    std::ofstream(dir / "save.json") << "{}";
    const fs::path map = dir / "bad\xff.csv";
    const fs::path save = dir / "bad\xfe.sav";
    const std::string midi = std::string(GLOWDASH_CONTENT_SOURCES) + "/first_light.mid";
    for (const auto& [args, out] : std::vector<std::pair<std::vector<std::string>, fs::path>>{
             {{"content", "map", midi, map.string()}, map},
             {{"save", "write", (dir / "save.json").string(), save.string()}, save}}) {
        const ToolResult run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(out));
        const auto json = nlohmann::json::parse(run.out);
        EXPECT_NE(run.out.find("bad\xef\xbf\xbd"), std::string::npos) << run.out;
    }
    // On standard error too: one line, the byte replaced, a newline in a name made a blank.
    const ToolResult missing = RunTool({"save", "dump", (dir / "gone\xff\nname").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
    EXPECT_NE(missing.err.find("gone\xef\xbf\xbd name"), std::string::npos) << missing.err;
}

// A game on the folder: a write into it fails rather than being lost to the game's next save.
TEST(ToolSafety, WritesIntoADataFolderWaitForNoGameAndFailWhileOneRuns) {
    TempFolder dir;
    std::ofstream(dir / "save.json") << "{}";
    const auto data = dir / "data";
    const auto target = data / "game_data_v3_DataSave";
    {
        auto game = Engine::DataFolderLock::Acquire(data);
        const ToolResult run = RunTool({"save", "write", (dir / "save.json").string(), target.string()});
        ExpectOneLineFailure(run, "save write");
        EXPECT_NE(run.err.find("Glow Dash is already running with this data folder"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(target));
    }
    const ToolResult run = RunTool({"save", "write", (dir / "save.json").string(), target.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(target));
}

// 37 bytes: one note that ends about 16 days in. Refused before anything is allocated.
TEST(ToolSafety, RenderRefusesASongBeyondItsLimits) {
    TempFolder dir;
    const unsigned char midi[] = {'M',  'T',  'h',  'd',  0,    0,  0, 6,  0, 0, 0, 1, 0, 96,  //
                                  'M',  'T',  'r',  'k',  0,    0,  0, 15,                     //
                                  0x00, 0x90, 60,   100,                                       // note on
                                  0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,                         // far note off
                                  0x00, 0xFF, 0x2F, 0x00};                                     // end of track
    std::ofstream(dir / "far.mid", std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
    const ToolResult run =
        RunTool({"content", "render", (dir / "far.mid").string(), (dir / "out.wav").string()});
    ExpectOneLineFailure(run, "render");
    EXPECT_NE(run.err.find("at most 1200 s are rendered"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

// A pass phrase given as an argument is in the process list: the tool says so and names the
// environment variables; the work is done all the same.
TEST(ToolSafety, APassPhraseOnTheCommandLineIsWarnedAbout) {
    TempFolder dir;
    std::ofstream(dir / "plain.mid") << "content";
    const ToolResult run =
        RunTool({"content", "encrypt", (dir / "plain.mid").string(), (dir / "out.bin").string(),
                 "--pass-phrase", "secret words", "--salt", "0011223344556677"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("visible to other users"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("GLOWDASH_CONTENT_PASS_PHRASE"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("secret words"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.bin"));
}
