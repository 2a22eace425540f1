/*
 * Takes an exclusive flock on a data folder's lock file and ties it to the lifetime of an object.
 * Both public ways in go through Open and differ in whether the file may be created.
 */
#include "platform/engine/DataFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/engine/FileSystem.hpp"

namespace Engine {

std::optional<DataFolderLock> DataFolderLock::Open(const std::filesystem::path& folder, bool create) {
    const std::filesystem::path file = folder / FileName;
    // O_NOFOLLOW refuses a symbolic link as the lock file. O_CLOEXEC keeps the descriptor out of
    // programs started later, which would otherwise go on holding the lock.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0644);
    if (fd < 0) {
        if (!create && errno == ENOENT) return std::nullopt;
        throw FileError("cannot open the lock file " + file.string() + ": " + std::strerror(errno), file);
    }
    // Owns the descriptor from here on, so each throw below closes it.
    DataFolderLock lock(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("the lock file is not a regular file: " + file.string(), file);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) throw DataFolderBusy();
        throw FileError("cannot lock " + file.string() + ": " + std::strerror(errno), file);
    }
    return lock;
}

DataFolderLock DataFolderLock::Acquire(const std::filesystem::path& folder) {
    FileSystem::CreateFolder(folder);
    // With create set, Open either returns a lock or throws, so the optional is never empty here.
    return std::move(*Open(folder, true));
}

std::optional<DataFolderLock> DataFolderLock::AcquireIfDataFolder(const std::filesystem::path& folder) {
    return Open(folder.empty() ? std::filesystem::path(".") : folder, false);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Closing the descriptor is what releases the lock held so far.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace Engine
