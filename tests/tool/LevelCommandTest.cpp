/*
 * Tests the tool's map read, level and usernotes commands, which print note maps, the blocks of a
 * level and generated notes as JSON. Tool splits a command written as one string into arguments,
 * and Map gives the path of a fixture map. Commands that use chance are given a seed where their
 * output is compared between runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/RunTool.hpp"

namespace {

using TestSupport::ToolResult;

// Arguments split at blanks (none of these contain one).
ToolResult Tool(const std::string& args) {
    std::vector<std::string> list;
    std::istringstream words(args);
    for (std::string word; words >> word;) list.push_back(word);
    return TestSupport::RunTool(list);
}

// Only builds the path. The file need not exist, and the failure cases use missing.csv for that
// reason.
std::string Map(const char* name) {
    return std::string(GLOWDASH_TEST_FIXTURES) + "/maps/" + name;
}

}  // namespace

TEST(LevelCommand, MapReadPrintsNotesInFileOrder) {
    const ToolResult run = Tool("map read " + Map("short.csv"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto notes = nlohmann::json::parse(run.out);
    ASSERT_EQ(notes.size(), 15u);
    const auto& third = notes[2];
    EXPECT_EQ(third["type"], "Slash");
    EXPECT_EQ(third["stringIndex"], 1);
    EXPECT_FLOAT_EQ(third["timeAppear"].get<float>(), 1.25f);
    EXPECT_FLOAT_EQ(third["duration"].get<float>(), 0.25f);
    EXPECT_EQ(third["nodeID"], 62);
    // In this row noteOrder equals the index in the list, counted from 0, while numberNoteID is
    // one higher.
    EXPECT_EQ(third["noteOrder"], 2);
    EXPECT_EQ(third["numberNoteID"], 3);
    EXPECT_EQ(notes[1]["isSlash"], true);
    EXPECT_EQ(notes[7]["isShake"], true);
    EXPECT_EQ(notes[7]["type"], "Shake");
}

TEST(LevelCommand, FailuresAreOneLineAndExitOne) {
    // fragment is a part of the message that names the cause: a line, a column or an option. The
    // last row matters because inf can be read as a number and has to be refused as a length
    // separately.
    struct Case {
        std::string args;
        const char* fragment;
    } cases[] = {
        {"map read " + Map("bad_field.csv"), "line 4"},
        {"map read " + Map("missing.csv"), "Cannot read note map"},
        {"level " + Map("header_only.csv"), "no notes"},
        {"level " + Map("bad_field.csv"), "timeAppear"},
        {"level " + Map("short.csv") + " --bpm 0", "--bpm"},
        {"usernotes --bpm 120 --length -1", "--length"},
        {"usernotes --bpm 120 --length inf", "--length"},
    };
    for (const Case& c : cases) {
        const ToolResult run = Tool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args;
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << c.args << ": " << run.err;
        // Counting line breaks holds the message to one line, including those that quote a place
        // in a file.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
    }
}

TEST(LevelCommand, LevelIsReproducibleBySeed) {
    const std::string args = "level " + Map("short.csv") + " --bpm 100 --index 5 --seed 7";
    // Two separate runs with the same seed must print the same text, so no block may depend on the
    // clock or on state outside the arguments.
    const ToolResult a = Tool(args);
    const ToolResult b = Tool(args);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    const auto blocks = nlohmann::json::parse(a.out);
    // As many blocks as map read prints notes for the same file. The check below on the second
    // block takes its time as 1 s: 1 * 8 * 100 / 60 is about 13.333.
    ASSERT_EQ(blocks.size(), 15u);
    // Tempo 100 with the built-in PlatformStep 8: 13.333 lane units per second.
    EXPECT_FLOAT_EQ(blocks[1]["Position"][2].get<float>(), 1.0f * 8.0f * 100.0f / 60.0f);
    EXPECT_EQ(blocks[2]["Type"], "ORB");
    EXPECT_EQ(blocks[10]["Type"], "HOOP");
    for (const auto& block : blocks) {
        EXPECT_EQ(block["StartPosition"].size(), 3u);
        EXPECT_TRUE(block["Scale"].is_number());
    }
}

TEST(LevelCommand, SimpleLevelIsStraight) {
    const ToolResult run = Tool("level " + Map("short.csv") + " --simple --seed 1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& block : nlohmann::json::parse(run.out)) {
        // The first coordinate must be exactly 0 for every block, so no tolerance is allowed.
        EXPECT_EQ(block["Position"][0].get<float>(), 0.0f);
        EXPECT_NE(block["Type"], "MOVE");
        EXPECT_NE(block["Type"], "FAKE");
    }
}

TEST(LevelCommand, UserNotes) {
    const ToolResult a = Tool("usernotes --bpm 120 --length 10 --seed 3");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, Tool("usernotes --bpm 120 --length 10 --seed 3").out);
    const auto notes = nlohmann::json::parse(a.out);
    // At tempo 120 a beat lasts 0.5 s, so 10 s leave room for more than four notes.
    ASSERT_GT(notes.size(), 4u);
    EXPECT_EQ(notes[0]["timeAppear"], 0.0);
    for (const auto& note : notes) {
        EXPECT_EQ(note["stringIndex"], 0);
        // The length is an open end: a note at exactly 10 s would be too late.
        EXPECT_LT(note["timeAppear"].get<double>(), 10.0);
        EXPECT_EQ(note["type"], "Single");
    }
    // A length of one beat is accepted but too short for a note, and gives an empty list. A
    // negative length is an error, as the failure cases show.
    EXPECT_EQ(nlohmann::json::parse(Tool("usernotes --bpm 120 --length 0.5").out).size(), 0u);
}
