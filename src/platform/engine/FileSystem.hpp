// Small file-system unit over POSIX.
//
// Contract:
// - Reads throw `FileNotFound` when the file or a folder on its path is missing,
//   `FileAccessDenied` when the system refuses access (EACCES/EPERM), `FileTooLarge` when the file
//   is larger than the read's limit, `FileError` otherwise. The special errors derive from
//   `FileError`, which carries the path.
// - Reads never hang and never exhaust memory: only a regular file is read (a FIFO, device,
//   socket or folder is refused without blocking in the open), and its size is checked against
//   the limit (one per kind of file, `Limits`) before a byte is read; a file that grows while it is
//   read stops at the limit too. `CheckReadable` makes the same checks for readers that open a
//   path themselves (the audio decoder, file addresses).
// - `WriteAtomic` never leaves a half-written file: it writes a temporary file in the same folder
//   (named "." + the file's name + ".tmp-" + process id + "-" + a counter), flushes it to disk
//   (fsync), renames it over the target and flushes the folder. The folder must exist. On failure
//   the old file is untouched and the temporary file removed.
// - `WriteAtomic` replaces only a regular file: a target that is a device, FIFO, socket or folder
//   is refused (FileError, nothing written). A symbolic link is written through to its final
//   target when that lies in the link's own folder or below it (the target then must be a regular
//   file or missing); a link that leads elsewhere is refused.
// - `ListFiles`/`ListFolders` return full paths in the order the file system reports them
//   (nothing is sorted); `ListFiles` keeps regular files whose name matches a shell-style pattern
//   (`*`, `?`, `[...]`, e.g. "*.mp3"). Hidden entries are not filtered here.
// - All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::filesystem::path path)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class FileNotFound : public FileError {
public:
    using FileError::FileError;
};

class FileAccessDenied : public FileError {
public:
    using FileError::FileError;
};

class FileTooLarge : public FileError {
public:
    using FileError::FileError;
};

namespace FileSystem {

bool FileExists(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);

// Read limits by kind of file, in bytes.
namespace Limits {
inline constexpr uint64_t MiB = uint64_t{1} << 20;
inline constexpr uint64_t Save = 16 * MiB;
inline constexpr uint64_t Catalogue = 16 * MiB;
inline constexpr uint64_t NoteMap = 32 * MiB;
inline constexpr uint64_t Settings = 4 * MiB;
inline constexpr uint64_t Midi = 16 * MiB;
inline constexpr uint64_t Audio = 512 * MiB;
// Anything else (scripts, keys, content files).
inline constexpr uint64_t Default = 64 * MiB;
}  // namespace Limits

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path, uint64_t maxBytes = Limits::Default);
std::string ReadText(const std::filesystem::path& path, uint64_t maxBytes = Limits::Default);

// Throws as a read would when `path` is not a regular file of at most `maxBytes`; opens nothing.
void CheckReadable(const std::filesystem::path& path, uint64_t maxBytes);

// Removes what killed writes left in `folder`: regular files named like WriteAtomic's temporary
// files. Only for a folder no other writer uses now (the data folder under its lock). Returns how
// many were removed; a missing folder has none.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder);

void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteTextAtomic(const std::filesystem::path& path, std::string_view text);

// Where WriteAtomic would write for `path` (the path, or a link's target), for writers that rename
// a file of their own over it; throws FileError where WriteAtomic would refuse.
std::filesystem::path ReplaceableTarget(const std::filesystem::path& path);

// Renames `from` to `to` unless something is at `to` already (false then; nothing changes), and
// flushes the folder. Other failures throw.
bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; false when there was none.
bool Delete(const std::filesystem::path& path);

// Creates the folder and its missing parents; nothing happens when it exists.
void CreateFolder(const std::filesystem::path& path);

std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             std::string_view pattern = "*");
std::vector<std::filesystem::path> ListFolders(const std::filesystem::path& folder);

bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace FileSystem
}  // namespace Engine
