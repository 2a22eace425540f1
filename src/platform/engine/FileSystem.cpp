/*
 * Reads, replaces, renames, deletes and lists files through POSIX calls and std::filesystem,
 * turning failures into exceptions that carry the path. Reading checks the kind and size of the
 * file before and during the read. Writing goes to a temporary file beside the target, which is
 * then renamed over it, so the target holds either the old content or the new. Expected outcomes,
 * such as a missing file in Delete or a taken name in RenameNew, are reported as false instead.
 */
#include "platform/engine/FileSystem.hpp"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace Engine::FileSystem {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowForErrno(int err, const std::string& what, const fs::path& path) {
    std::string message = what + " " + path.string() + ": " + std::strerror(err);
    if (err == EACCES || err == EPERM) throw FileAccessDenied(message, path);
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (err == ENOENT || err == ENOTDIR) throw FileNotFound(message, path);
    throw FileError(message, path);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor to the caller; the destructor then leaves it alone.
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void WriteAll(int fd, const uint8_t* data, std::size_t size, const fs::path& path) {
    // One write may take only part of the data: of 100 bytes it may accept 60, and the next pass
    // sends the other 40. Empty data makes no call.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "cannot write", path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Together with the process id this keeps temporary names apart between threads and between
// processes.
std::atomic<uint64_t> tempCounter{0};

}  // namespace

bool FileExists(const fs::path& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts; any failure, a denied folder
    // included, reads as false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string KindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

void CheckStat(const struct stat& st, const fs::path& path, uint64_t maxBytes) {
    if (!S_ISREG(st.st_mode))
        throw FileError("not a regular file (" + KindName(st.st_mode) + "): " + path.string(), path);
    // A file of exactly maxBytes still passes.
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        throw FileTooLarge("too large: " + path.string() + " has " + std::to_string(st.st_size) +
                               " bytes, at most " + std::to_string(maxBytes) + " are read",
                           path);
}

}  // namespace

// Looks at the file's kind and size without opening it, so a later ReadBytes can still fail, for
// instance for lack of permission.
void CheckReadable(const fs::path& path, uint64_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) ThrowForErrno(errno, "cannot open", path);
    CheckStat(st, path, maxBytes);
}

std::vector<uint8_t> ReadBytes(const fs::path& path, uint64_t maxBytes) {
    // Non-blocking: opening a FIFO with no writer must not wait; the kind is checked right after.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) ThrowForErrno(errno, "cannot open", path);
    struct stat st {};
    // Asks about the opened descriptor and not the path, so the check covers the very file being
    // read even if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &st) != 0) ThrowForErrno(errno, "cannot stat", path);
    CheckStat(st, path, maxBytes);
    std::vector<uint8_t> out;
    // The size only sets the reservation; the loop reads to the end of the file, which may have
    // grown or shrunk since.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowForErrno(errno, "cannot read", path);
        }
        if (n == 0) break;
        // Tested before appending, so the result never exceeds the limit: with 90 bytes held and a
        // limit of 100, a read of 20 throws.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes)
            throw FileTooLarge("too large: " + path.string() + " grew past " + std::to_string(maxBytes) +
                                   " bytes while read",
                               path);
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

std::string ReadText(const fs::path& path, uint64_t maxBytes) {
    std::vector<uint8_t> bytes = ReadBytes(path, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// Compares whole path components, so "/data/ab" is not within "/data/a". Equal paths count as
// within, and so do deeper subfolders.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Where WriteAtomic may put the file for `path`: the path itself when it is a regular file or
// missing, a link's final target inside the link's folder; anything else throws.
fs::path WriteTarget(const fs::path& path) {
    struct stat st {};
    // lstat describes a link itself where stat would describe its target, and the link case needs
    // its own checks.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return path;
        ThrowForErrno(errno, "cannot replace", path);
    }
    if (S_ISREG(st.st_mode)) return path;
    if (!S_ISLNK(st.st_mode))
        throw FileError("not replaced, " + KindName(st.st_mode) + " is there: " + path.string(), path);
    std::error_code ec;
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // The folder's own links are resolved too, so that both sides of the comparison are real
    // paths. In "/data", a link to an existing "sub/b.json" is accepted and one to "../b.json" is
    // refused.
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec) ThrowForErrno(ec.value(), "cannot replace", path);
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec) ThrowForErrno(ec.value(), "cannot replace", path);
    if (!IsWithin(target, realFolder))
        throw FileError("not replaced, the link leads out of its folder: " + path.string(), path);
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw FileError("not replaced, the link leads to " + KindName(st.st_mode) + ": " + path.string(),
                            path);
    } else if (errno != ENOENT) {
        ThrowForErrno(errno, "cannot replace", path);
    }
    return target;
}

}  // namespace

// Applies WriteAtomic's rules without writing, so a caller can learn the final path, or get the
// refusal, beforehand. WriteAtomic works the target out again for itself.
fs::path ReplaceableTarget(const fs::path& path) {
    return WriteTarget(path);
}

void WriteAtomic(const fs::path& requested, std::span<const uint8_t> bytes) {
    // Resolving first means that a link stays in place and the file it leads to is replaced.
    const fs::path path = WriteTarget(requested);
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // RemoveLeftoverTemporaries depends on this name pattern, so change the two together.
    fs::path temp = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(tempCounter.fetch_add(1)));
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.Get() < 0) ThrowForErrno(errno, "cannot create", temp);
    // A failure up to and including the rename removes the temporary file and leaves the old
    // target untouched.
    try {
        WriteAll(fd.Get(), bytes.data(), bytes.size(), temp);
        // The data must reach the disk before the rename; otherwise a crash could leave the new
        // name on incomplete content.
        if (::fsync(fd.Get()) != 0) ThrowForErrno(errno, "cannot flush", temp);
        // Closed by hand because close can report a late write error; Release stops the destructor
        // from closing the same number twice.
        if (::close(fd.Release()) != 0) ThrowForErrno(errno, "cannot close", temp);
        if (::rename(temp.c_str(), path.c_str()) != 0) ThrowForErrno(errno, "cannot replace", path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Syncing the folder makes the rename itself durable. The result is ignored, as the file has
    // already been replaced by then.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

void WriteTextAtomic(const fs::path& path, std::string_view text) {
    WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Returns false when the new name is taken, leaving both files as they were.
bool RenameNew(const fs::path& from, const fs::path& to) {
    // The kernel tests for the name and renames in one step, so no other process can create the
    // target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        if (errno != EINVAL && errno != ENOSYS) ThrowForErrno(errno, "cannot rename", from);
        // A file system without the no-replace rename: a hard link cannot replace either.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST) return false;
            ThrowForErrno(errno, "cannot rename", from);
        }
        // Until this succeeds the file has both names; if it fails, the exception leaves both in
        // place.
        if (::unlink(from.c_str()) != 0) ThrowForErrno(errno, "cannot rename", from);
    }
    fs::path folder = to.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return true;
}

// Removes a link itself, not its target. A missing file gives false, other failures throw.
bool Delete(const fs::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    ThrowForErrno(errno, "cannot delete", path);
}

void CreateFolder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) ThrowForErrno(ec.value(), "cannot create folder", path);
    // On return the path is certain to have been a folder, even if something was there already.
    if (!FolderExists(path)) throw FileError("not a folder: " + path.string(), path);
}

namespace {

// Gives the entries that pass the filter in the order the system lists them, unsorted and without
// entering subfolders.
template <class Keep>
std::vector<fs::path> List(const fs::path& folder, Keep keep) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) ThrowForErrno(ec.value(), "cannot list", folder);
    std::vector<fs::path> out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (keep(*it)) out.push_back(it->path());
    }
    // A failed increment turns the iterator into the end one, so the loop can finish with an error
    // set; without this test a partial list would look complete.
    if (ec) ThrowForErrno(ec.value(), "cannot list", folder);
    return out;
}

}  // namespace

std::vector<fs::path> ListFiles(const fs::path& folder, std::string_view pattern) {
    std::string pat(pattern);
    return List(folder, [&](const fs::directory_entry& e) {
        std::error_code ec;
        // An entry whose kind cannot be determined is left out and does not fail the listing.
        return e.is_regular_file(ec) && MatchesPattern(e.path().filename().string(), pat);
    });
}

std::vector<fs::path> ListFolders(const fs::path& folder) {
    return List(folder, [](const fs::directory_entry& e) {
        std::error_code ec;
        return e.is_directory(ec);
    });
}

// Deletes what interrupted WriteAtomic calls left behind, such as ".save.json.tmp-4242-0". Run it
// only while nobody is writing to the folder, since a temporary file in use matches as well.
int RemoveLeftoverTemporaries(const fs::path& folder) {
    if (!FolderExists(folder)) return 0;
    int removed = 0;
    for (const fs::path& file : ListFiles(folder, ".*.tmp-*"))
        if (Delete(file)) ++removed;
    return removed;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // fnmatch needs terminated strings, hence the copies. With no flags set, "*" also matches a
    // leading dot, so hidden files are listed too.
    return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

}  // namespace Engine::FileSystem
