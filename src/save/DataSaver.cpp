#include "save/DataSaver.hpp"

#include <stdexcept>

#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {
namespace {

// The save store installed in a context.
struct InstalledDataSaver {
    std::unique_ptr<DataSaver> saver;
};

std::unique_ptr<DataSaver>& Installed() {
    return Engine::Context::Current().Services().GetOrCreate<InstalledDataSaver>().saver;
}

}  // namespace

DataSaver::DataSaver(std::filesystem::path persistentDataPath)
    : persistentDataPath_(std::move(persistentDataPath)) {}

DataSaver& DataSaver::Instance() {
    if (!Installed()) throw std::logic_error("DataSaver used before it was installed");
    return *Installed();
}

DataSaver& DataSaver::Install(std::filesystem::path persistentDataPath) {
    Installed() = std::make_unique<DataSaver>(std::move(persistentDataPath));
    return *Installed();
}

std::filesystem::path DataSaver::PathFor(const std::string& path, std::string_view className) const {
    std::filesystem::path file = persistentDataPath_.string() + path + "_" + std::string(className);
    Engine::Log::Info(file.string());
    return file;
}

std::optional<std::vector<uint8_t>> DataSaver::ReadFile(const std::filesystem::path& file) {
    try {
        return Engine::FileSystem::ReadBytes(file);
    } catch (const Engine::FileError&) {
        return std::nullopt;  // missing or not readable: an empty save
    }
}

void DataSaver::WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    Engine::FileSystem::WriteAtomic(file, bytes);
}

}  // namespace Lumenrun
