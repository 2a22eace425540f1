// The advisory lock of a persistent data folder: one writer per folder.
//
// Contract:
// - Holding a `DataFolderLock` means holding `flock(LOCK_EX)` on the folder's lock file
//   ("glowdash.lock", created when missing and never removed). The game holds it for its whole
//   run, the tool for a write into a data folder. The kernel frees the lock when the process ends,
//   however it ends: a stale lock file never blocks.
// - `Acquire` creates the folder when missing and never waits: when another process holds the
//   lock it throws `DataFolderBusy` ("Glow Dash is already running with this data folder").
// - `AcquireIfDataFolder` (for the tool's writes) takes the lock only of a folder that has a lock
//   file, i.e. one a game has used: an ordinary output folder gets no lock file.
// Other failures (no permission, the lock file not a regular file) throw `FileError`.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace Engine {

class DataFolderBusy : public std::runtime_error {
public:
    DataFolderBusy() : std::runtime_error(Message) {}
    static constexpr const char* Message = "Glow Dash is already running with this data folder";
};

class DataFolderLock {
public:
    static constexpr const char* FileName = "glowdash.lock";

    static DataFolderLock Acquire(const std::filesystem::path& folder);
    static std::optional<DataFolderLock> AcquireIfDataFolder(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    static std::optional<DataFolderLock> Open(const std::filesystem::path& folder, bool create);
    int fd_ = -1;
};

}  // namespace Engine
