// Stored preferences: text values by key, kept in one JSON file (normally
// `<data folder>/preferences.json`).
//
// Contract:
// - The constructor reads the file; a missing file gives no values, an unreadable or malformed one
//   is logged as a warning and also gives no values (the next write replaces it).
// - Every change (`SetString`, `DeleteKey`, `DeleteAll`) writes the whole file atomically at once,
//   so a crash never loses or half-writes earlier values. A failed write is logged as an error;
//   the value stays in memory.
// - Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Engine {

class Preferences {
public:
    static constexpr const char* FileName = "preferences.json";

    explicit Preferences(std::filesystem::path file);

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const std::filesystem::path& File() const { return file_; }

private:
    void Write() const;

    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace Engine
