// Runs glowdash-tool (or another program) with arguments and collects its exit code, standard
// output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.hpp"

namespace TestSupport {

struct ToolResult {
    // Stays -1 unless the run ended with a normal exit.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Inside single quotes the shell leaves text as it is, so just the quote itself needs care: it's
// becomes 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    // Holds the two output files, so they have to be read before this function returns.
    TempFolder folder;
    const auto outPath = folder / "stdout";
    const auto errPath = folder / "stderr";
    std::string command = ShellQuote(program);
    for (const auto& a : args) command += " " + ShellQuote(a);
    command += " >" + ShellQuote(outPath.string()) + " 2>" + ShellQuote(errPath.string());
    // Blocks until the program has finished, so both files are complete when read.
    const int status = std::system(command.c_str());
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ToolResult result;
    // A program the shell cannot find gives the shell's own code, 127, not -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

inline ToolResult RunTool(const std::vector<std::string>& args) {
    // The macro must be defined as text in each source file that includes this header.
    return RunProgram(GLOWDASH_TOOL_PATH, args);
}

}  // namespace TestSupport
