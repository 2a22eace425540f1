#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "save/DataSave.hpp"
#include "save/DataSaveFormat.hpp"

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
//   missing or cannot be read as that class.
// - Save writes the file atomically (a temporary file flushed and renamed over the old one, so
//   a crash or a full disk never loses the previous save), then remembers the object. A failed
//   write raises to the caller and leaves `cash` as it was.
// Main thread only.
class DataSaver {
public:
    explicit DataSaver(std::filesystem::path persistentDataPath);

    // The save store of the current engine context, created by Install at start-up (a second
    // Install replaces it); throws std::logic_error before, or without a current context.
    static DataSaver& Instance();
    static DataSaver& Install(std::filesystem::path persistentDataPath);

    template <typename T>
    std::shared_ptr<T> Load(const std::string& path) {
        if (auto it = cash.find(typeid(T)); it != cash.end()) return std::static_pointer_cast<T>(it->second);
        auto bytes = ReadFile(PathFor(path, SavedClass<T>::Name));
        if (bytes) {
            try {
                return std::make_shared<T>(SavedClass<T>::Decode(*bytes));
            } catch (const std::exception&) {
                // Unreadable or of another class: start from an empty object; the file stays.
            }
        }
        return std::make_shared<T>();
    }

    template <typename T>
    void Save(const std::string& path, std::shared_ptr<T> data) {
        WriteFile(PathFor(path, SavedClass<T>::Name), SavedClass<T>::Encode(*data));
        cash[typeid(T)] = std::move(data);
    }

private:
    // persistent data folder + path + "_" + class name, written to the log.
    std::filesystem::path PathFor(const std::string& path, std::string_view className) const;
    static std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file);
    static void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

    std::filesystem::path persistentDataPath_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> cash;
};

}  // namespace Lumenrun
