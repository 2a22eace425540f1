// Small file-system unit over POSIX.
//
// Contract:
// - Reads throw `FileNotFound` when the file or a folder on its path is missing,
//   `FileAccessDenied` when the system refuses access (EACCES/EPERM), `FileError` otherwise.
//   Both special errors derive from `FileError`, which carries the path.
// - `WriteAtomic` never leaves a half-written file: it writes a temporary file in the same folder,
//   flushes it to disk (fsync), renames it over the target and flushes the folder. The folder must
//   exist. On failure the old file is untouched and the temporary file removed.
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

namespace FileSystem {

bool FileExists(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);

void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteTextAtomic(const std::filesystem::path& path, std::string_view text);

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
