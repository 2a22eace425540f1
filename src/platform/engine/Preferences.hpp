// Stored preferences: text values by key, kept in one JSON file (normally
// `<data folder>/preferences.json`).
//
// Contract:
// - The constructor reads the file; a missing file gives no values, an unreadable or malformed one
//   is logged as a warning and also gives no values (the next write replaces it).
// - Values are text to the game. Numbers and booleans in the file (`"volume": 0.5`) are kept: read
//   as their JSON text ("0.5", "true") and written back as numbers and booleans until the game sets
//   the key. Values that cannot be kept (null, arrays, objects) are dropped with one warning naming
//   their keys; keys and reasons are printed escaped, never as raw bytes.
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
    struct Value {
        enum class Kind { Text, Number, Boolean };
        std::string text;
        Kind kind = Kind::Text;
        bool operator==(const Value&) const = default;
    };
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace Engine
