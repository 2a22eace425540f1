// The tool's own command line: mistakes in it fail like any subcommand (one line, exit 1) and say
// what was wrong and where to look; --help works at every level (--version at the top).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/RunTool.hpp"

namespace {

TEST(ToolCommandLine, MistakesSayWhatIsWrongOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // the line on standard error
    };
    // Two cases below share this list. The comparison is on the whole line, so a subcommand added
    // to the tool, or a change in their order, must be repeated here.
    const std::string all =
        "midi, content, audio, save, catalogue, map, level, usernotes, bpm, background, notifications, "
        "sync-report";
    // The command path before the colon comes back in the help hint, so a mistake under save
    // points to glowdash-tool save --help. The path stops at the last subcommand that was
    // recognised: save load is reported by save.
    const std::vector<Case> cases = {
        {{}, "glowdash-tool: needs a subcommand (one of: " + all + "); glowdash-tool --help explains"},
        {{"nope"},
         "glowdash-tool: unknown subcommand 'nope' (one of: " + all + "); glowdash-tool --help explains"},
        {{"--verbose"}, "glowdash-tool: unknown option '--verbose'; glowdash-tool --help explains"},
        {{"save"},
         "glowdash-tool save: needs a subcommand (one of: dump, write); glowdash-tool save --help explains"},
        {{"save", "load", "x.bin"},
         "glowdash-tool save: unknown subcommand 'load' (one of: dump, write); glowdash-tool save --help "
         "explains"},
        {{"audio", "info"},
         "glowdash-tool audio info: FILE is required; glowdash-tool audio info --help explains"},
        {{"save", "dump", "a", "b"},
         "glowdash-tool save dump: The following argument was not expected: b; glowdash-tool save dump "
         "--help "
         "explains"},
    };
    for (const Case& c : cases) {
        const auto run = TestSupport::RunTool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.expected;
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Comparing the whole text, with one line break added, also proves that nothing is printed
        // before or after the message.
        EXPECT_EQ(run.err, c.expected + "\n");
    }
}

TEST(ToolCommandLine, HelpAtEveryLevelListsWhatIsThere) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> listed;
    };
    // The names are a selection that must be present: the first row leaves out notifications and
    // sync-report, and their absence from the help would not fail here.
    const std::vector<Case> cases = {
        {{"--help"},
         {"midi", "content", "audio", "save", "catalogue", "map", "level", "usernotes", "bpm", "background"}},
        {{"-h"}, {"save"}},
        {{"save", "--help"}, {"dump", "write"}},
        {{"content", "--help"}, {"notes", "encrypt", "decrypt", "render", "map"}},
        {{"audio", "info", "--help"}, {"FILE", "--decode"}},
    };
    for (const Case& c : cases) {
        const auto run = TestSupport::RunTool(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        // Two blanks before the name and one after it match an entry in the help's indented list.
        // A longer word that begins with the same letters does not count.
        for (const std::string& name : c.listed)
            EXPECT_NE(run.out.find("  " + name + " "), std::string::npos) << name << " in\n" << run.out;
    }
}

}  // namespace
