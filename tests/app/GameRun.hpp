// Runs of the headless game binary over a temporary data folder, driven by a script.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "save/DataSave.hpp"
#include "save/DataSaveFormat.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace TestSupport {

struct GameRun {
    int status = -1;
    std::string out, err;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save in `data` whose last played song is `song` (the menu then opens on its list).
inline void WriteSave(const std::filesystem::path& data, const Lumenrun::DataSave& save) {
    std::filesystem::create_directories(data);
    const auto bytes = Lumenrun::DataSaveFormat::Encode(save);
    std::ofstream(data / "game_data_v3_DataSave", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Lumenrun::DataSave Played(const std::string& song) {
    Lumenrun::DataSave save;
    save.LastPlayedSongId = song;
    return save;
}

// Runs the headless game with a script (and the remote configuration `remote`) over `data`.
inline GameRun RunScript(const TestSupport::TempFolder& dir, const std::string& script,
                         const std::string& remote, const std::string& extra = "") {
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "remote_config.json") << remote;
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "env -u GLOWDASH_REMOTE_CONFIG_URL " +
                            TestSupport::ShellQuote(GLOWDASH_GAME_PATH) + " --headless --seed 1 " + extra +
                            " --script " + TestSupport::ShellQuote((dir / "script.txt").string()) +
                            " --data-dir " + TestSupport::ShellQuote(data.string()) + " >" +
                            TestSupport::ShellQuote((dir / "out").string()) + " 2>" +
                            TestSupport::ShellQuote((dir / "err").string());
    GameRun run;
    const int status = std::system(cmd.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(dir / "out");
    run.err = ReadAll(dir / "err");
    return run;
}

}  // namespace TestSupport
