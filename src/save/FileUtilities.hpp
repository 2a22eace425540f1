#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kelmora::Utils {

// File helpers over the writable folder (the persistent data folder). A relative path is taken
// inside that folder; one that would leave it (an absolute path is not relative, a ".."
// segment) is treated like an empty path. Files are written atomically.
class FileUtilities {
public:
    explicit FileUtilities(std::filesystem::path writableFolder);

    std::string GetWritableFolder() const;
    // writable folder + "/" + the relative path.
    std::string GetWritablePath(const std::string& relativeFilePath) const;
    // Creates writable folder + "/" + folder when it does not exist.
    void CreateDirectory(const std::string& folder) const;
    // The file's bytes; none for an empty path or a missing file.
    std::optional<std::vector<uint8_t>> LoadFile(const std::string& filePath, bool isAbsolutePath) const;
    // The file paths in the folder; none for an empty path or a missing folder.
    std::optional<std::vector<std::string>> GetFiles(const std::string& directoryPath,
                                                     bool isAbsolutePath) const;
    // Whether the file exists; creates its parent folder when that is missing.
    bool IsFileExist(const std::string& filePath, bool isAbsolutePath) const;
    // Creates the parent folder, writes the bytes (replacing the file) and returns the full path;
    // none for an empty path. `isSaveResource` has no effect. Write failures throw Engine::FileError.
    std::optional<std::string> SaveFile(std::span<const uint8_t> bytes, const std::string& filePath,
                                        bool isAbsolutePath, bool isSaveResource = false) const;
    // The same for an absolute path; safe on a worker thread.
    static std::optional<std::string> SaveFileOtherThread(std::span<const uint8_t> bytes,
                                                          const std::string& filePath);
    // Deletes the file: true, or false for an empty path or a missing file.
    bool DeleteFile(const std::string& filePath, bool isAbsolutePath) const;

private:
    // The full path, or none for an empty path or a relative one leaving the folder.
    std::optional<std::filesystem::path> Full(const std::string& filePath, bool isAbsolutePath) const;

    std::filesystem::path writableFolder_;
};

}  // namespace Kelmora::Utils
