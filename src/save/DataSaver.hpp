#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "save/DataSave.hpp"
#include "save/DataSaveFormat.hpp"
#include "save/SaveWriter.hpp"

namespace Engine {
class DoOnMainThread;
}  // namespace Engine

namespace Lumenrun {

// How a saved class is named and stored; one specialisation per class DataSaver stores.
template <typename T>
struct SavedClass;

template <>
struct SavedClass<DataSave> {
    static constexpr const char* Name = "DataSave";
    static std::vector<uint8_t> Encode(const DataSave& save) { return DataSaveFormat::Encode(save); }
    static DataSave Decode(std::span<const uint8_t> bytes) { return DataSaveFormat::Decode(bytes); }
};

// The save store: one file per saved class in the persistent data folder.
//
// - Load answers the object this run last saved for the class (`cash`); before any save, the
//   object read from the file (a new one on every call); a new empty object when the file is
//   missing or empty or cannot be read as that class. A file that cannot be read is first moved
//   aside to its name + ".unreadable-" + a UTC time stamp (YYYYMMDDThhmmssZ, then "-2", "-3", ...
//   when taken; nothing is overwritten), with a warning naming it and why, and a notice for the
//   player (`TakeNotice`), so the next save cannot destroy what is left of the progress.
// - Save writes the file atomically (a temporary file flushed and renamed over the old one, so
//   a crash or a full disk never loses the previous save), then remembers the object. A missing
//   data folder (removed while the game ran) is created again first. A failed
//   write raises to the caller and leaves `cash` as it was.
// - SaveInBackground encodes on the calling thread, remembers the object at once and hands the
//   bytes to the store's writer thread (`SaveWriter`): the same atomic write, off the caller's
//   thread; a failure is logged there. Every later read of that file through the store (Load
//   before anything is remembered), Save, Flush and the store's destruction wait for the write
//   first, so nothing reads a save older than the last one handed over. With `onWritten`, the
//   write's outcome (none: written; else the reason) comes back through the main-thread queue
//   given at construction (Install gives the context's): `onWritten` runs there, in the order of
//   the writes, once the write of this object (or of a newer one of its class that replaced it
//   before it started) has finished; after Flush it is queued.
// Main thread only (the writer thread is the store's own).
class DataSaver {
public:
    // The outcome of a background write, as `onWritten` receives it.
    using WriteOutcome = SaveWriter::Outcome;
    using WriteReport = std::function<void(const WriteOutcome&)>;

    // `mainThread` takes the background writes' reports; without it SaveInBackground takes none.
    explicit DataSaver(std::filesystem::path persistentDataPath,
                       Engine::DoOnMainThread* mainThread = nullptr);

    // The save store of the current engine context, created by Install at start-up (a second
    // Install replaces it); throws std::logic_error before, or without a current context.
    static DataSaver& Instance();
    static DataSaver& Install(std::filesystem::path persistentDataPath);

    template <typename T>
    std::shared_ptr<T> Load(const std::string& path) {
        if (auto it = cash.find(typeid(T)); it != cash.end()) return std::static_pointer_cast<T>(it->second);
        const std::filesystem::path file = PathFor(path, SavedClass<T>::Name);
        writer_.WaitFor(file);
        auto bytes = ReadFile(file);
        if (bytes && !bytes->empty()) {
            try {
                return std::make_shared<T>(SavedClass<T>::Decode(*bytes));
            } catch (const std::exception& e) {
                SetAside(file, e.what());  // unreadable or of another class: start from an empty object
            }
        }
        return std::make_shared<T>();
    }

    // The text for the player's one toast about the save set aside last ("Your saved progress
    // could not be read. It was kept as <file name>."); none afterwards, or when nothing was set
    // aside in this run. The menu shows it when it starts.
    std::optional<std::string> TakeNotice();

    template <typename T>
    void Save(const std::string& path, std::shared_ptr<T> data) {
        const std::filesystem::path file = PathFor(path, SavedClass<T>::Name);
        std::vector<uint8_t> bytes = SavedClass<T>::Encode(*data);
        writer_.WaitFor(file);  // an earlier background write must not land after this one
        WriteFile(file, bytes);
        cash[typeid(T)] = std::move(data);
    }

    template <typename T>
    void SaveInBackground(const std::string& path, std::shared_ptr<T> data, WriteReport onWritten = {}) {
        writer_.Write(PathFor(path, SavedClass<T>::Name), SavedClass<T>::Encode(*data),
                      ToMainThread(std::move(onWritten)));
        cash[typeid(T)] = std::move(data);
    }

    // Waits until every background write has finished.
    void Flush() { writer_.Flush(); }

private:
    // persistent data folder + path + "_" + class name, written to the log.
    std::filesystem::path PathFor(const std::string& path, std::string_view className) const;
    static std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file);
    static void WriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);
    void SetAside(const std::filesystem::path& file, std::string_view reason);
    // The writer's report that queues `onWritten` on the main thread; none for none. Throws
    // std::logic_error when the store has no main-thread queue.
    SaveWriter::Report ToMainThread(WriteReport onWritten) const;

    std::filesystem::path persistentDataPath_;
    Engine::DoOnMainThread* mainThread_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> cash;
    std::optional<std::string> notice_;
    SaveWriter writer_{[](const std::filesystem::path& file, std::span<const uint8_t> bytes) {
        WriteFile(file, bytes);
    }};  // last: its destructor finishes the writes while the rest still exists
};

}  // namespace Lumenrun
