#include "save/FileUtilities.hpp"

#include "platform/engine/FileSystem.hpp"

namespace Kelmora::Utils {
namespace {

bool LeavesFolder(const std::filesystem::path& relative) {
    if (relative.is_absolute() || relative.has_root_name()) return true;
    for (const auto& part : relative) {
        if (part == "..") return true;
    }
    return false;
}

std::optional<std::string> Write(std::span<const uint8_t> bytes, const std::filesystem::path& full) {
    if (full.has_parent_path()) Engine::FileSystem::CreateFolder(full.parent_path());
    Engine::FileSystem::WriteAtomic(full, bytes);
    return full.string();
}

}  // namespace

FileUtilities::FileUtilities(std::filesystem::path writableFolder)
    : writableFolder_(std::move(writableFolder)) {}

std::string FileUtilities::GetWritableFolder() const {
    return writableFolder_.string();
}

std::string FileUtilities::GetWritablePath(const std::string& relativeFilePath) const {
    return GetWritableFolder() + "/" + relativeFilePath;
}

void FileUtilities::CreateDirectory(const std::string& folder) const {
    if (auto full = Full(folder, false)) Engine::FileSystem::CreateFolder(*full);
}

std::optional<std::filesystem::path> FileUtilities::Full(const std::string& filePath,
                                                         bool isAbsolutePath) const {
    if (filePath.empty()) return std::nullopt;
    if (isAbsolutePath) return std::filesystem::path(filePath);
    std::filesystem::path relative(filePath);
    if (LeavesFolder(relative)) return std::nullopt;
    return writableFolder_ / relative;
}

std::optional<std::vector<uint8_t>> FileUtilities::LoadFile(const std::string& filePath,
                                                            bool isAbsolutePath) const {
    auto full = Full(filePath, isAbsolutePath);
    if (!full) return std::nullopt;
    try {
        return Engine::FileSystem::ReadBytes(*full);
    } catch (const Engine::FileNotFound&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> FileUtilities::GetFiles(const std::string& directoryPath,
                                                                bool isAbsolutePath) const {
    auto full = Full(directoryPath, isAbsolutePath);
    if (!full || !Engine::FileSystem::FolderExists(*full)) return std::nullopt;
    std::vector<std::string> files;
    for (const auto& file : Engine::FileSystem::ListFiles(*full)) files.push_back(file.string());
    return files;
}

bool FileUtilities::IsFileExist(const std::string& filePath, bool isAbsolutePath) const {
    auto full = Full(filePath, isAbsolutePath);
    if (!full) return false;
    if (full->has_parent_path() && !Engine::FileSystem::FolderExists(full->parent_path())) {
        Engine::FileSystem::CreateFolder(full->parent_path());
    }
    return Engine::FileSystem::FileExists(*full);
}

std::optional<std::string> FileUtilities::SaveFile(std::span<const uint8_t> bytes,
                                                   const std::string& filePath, bool isAbsolutePath,
                                                   bool /*isSaveResource*/) const {
    auto full = Full(filePath, isAbsolutePath);
    if (!full) return std::nullopt;
    return Write(bytes, *full);
}

std::optional<std::string> FileUtilities::SaveFileOtherThread(std::span<const uint8_t> bytes,
                                                              const std::string& filePath) {
    if (filePath.empty()) return std::nullopt;
    return Write(bytes, filePath);
}

bool FileUtilities::DeleteFile(const std::string& filePath, bool isAbsolutePath) const {
    auto full = Full(filePath, isAbsolutePath);
    return full && Engine::FileSystem::Delete(*full);
}

}  // namespace Kelmora::Utils
