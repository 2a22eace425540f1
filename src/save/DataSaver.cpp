#include "save/DataSaver.hpp"

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "platform/engine/Context.hpp"
#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {
namespace {

constexpr int kMaxSetAsideTries = 1000;

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The save store installed in a context.
struct InstalledDataSaver {
    std::unique_ptr<DataSaver> saver;
};

std::unique_ptr<DataSaver>& Installed() {
    return Engine::Context::Current().Services().GetOrCreate<InstalledDataSaver>().saver;
}

}  // namespace

DataSaver::DataSaver(std::filesystem::path persistentDataPath, Engine::DoOnMainThread* mainThread)
    : persistentDataPath_(std::move(persistentDataPath)), mainThread_(mainThread) {}

DataSaver& DataSaver::Instance() {
    if (!Installed()) throw std::logic_error("DataSaver used before it was installed");
    return *Installed();
}

DataSaver& DataSaver::Install(std::filesystem::path persistentDataPath) {
    Installed() =
        std::make_unique<DataSaver>(std::move(persistentDataPath), &Engine::Context::Current().MainThread());
    return *Installed();
}

std::filesystem::path DataSaver::PathFor(const std::string& path, std::string_view className) const {
    std::filesystem::path file = persistentDataPath_.string() + path + "_" + std::string(className);
    Engine::Log::Info(file.string());
    return file;
}

std::optional<std::vector<uint8_t>> DataSaver::ReadFile(const std::filesystem::path& file) {
    try {
        return Engine::FileSystem::ReadBytes(file, Engine::FileSystem::Limits::Save);
    } catch (const Engine::FileError&) {
        return std::nullopt;  // missing or not readable: an empty save
    }
}

void DataSaver::SetAside(const std::filesystem::path& file, std::string_view reason) {
    const std::string why(reason);
    if (!Engine::FileSystem::FileExists(file)) return;  // only a regular file is moved
    const std::string stamp = UtcStamp();
    try {
        for (int n = 1; n <= kMaxSetAsideTries; ++n) {
            const std::filesystem::path target =
                file.string() + ".unreadable-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
            if (!Engine::FileSystem::RenameNew(file, target)) continue;
            Engine::Log::Warning("Unreadable save set aside as " + target.string() + ": " + why);
            notice_ =
                "Your saved progress could not be read. It was kept as " + target.filename().string() + ".";
            return;
        }
        Engine::Log::Warning("Unreadable save " + file.string() +
                             " not set aside (every name taken): " + why);
    } catch (const Engine::FileError& e) {
        Engine::Log::Warning("Unreadable save " + file.string() + " not set aside (" + e.what() +
                             "): " + why);
    }
}

SaveWriter::Report DataSaver::ToMainThread(WriteReport onWritten) const {
    if (!onWritten) return {};
    if (mainThread_ == nullptr)
        throw std::logic_error("DataSaver has no main-thread queue for write reports");
    // The queue outlives the store (the context owns both); the report runs on the writer thread.
    return [queue = mainThread_, onWritten = std::move(onWritten)](const WriteOutcome& outcome) {
        queue->QueueOnMainThread([onWritten, outcome] { onWritten(outcome); });
    };
}

std::optional<std::string> DataSaver::TakeNotice() {
    return std::exchange(notice_, std::nullopt);
}

void DataSaver::WriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    // A data folder removed while the game runs is made again rather than losing the result.
    if (file.has_parent_path()) Engine::FileSystem::CreateFolder(file.parent_path());
    Engine::FileSystem::WriteAtomic(file, bytes);
}

}  // namespace Lumenrun
