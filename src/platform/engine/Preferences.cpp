/*
 * Keeps preferences in memory as text with a remembered JSON kind, and mirrors them to one file.
 * The constructor fills the map from the file; lookups then read only the map. Changes go to the
 * map first and then through Write, which rebuilds the whole document, so the file follows memory
 * unless saving fails.
 */
#include "platform/engine/Preferences.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

namespace {

// Text safe for the terminal: JSON-escaped ASCII, invalid bytes replaced.
std::string Escaped(std::string_view text) {
    // The dump also puts the text in quotes. Replacing invalid UTF-8 matters because the default
    // error handler would throw while a warning is being built.
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    if (!FileSystem::FileExists(file_)) return;
    try {
        nlohmann::json doc = nlohmann::json::parse(FileSystem::ReadText(file_, FileSystem::Limits::Settings));
        // Thrown into the handler below, so valid JSON of the wrong shape, such as a list, is
        // treated like a malformed file.
        if (!doc.is_object()) throw std::runtime_error("not an object");
        std::string dropped;
        for (auto& [key, value] : doc.items()) {
            if (value.is_string()) {
                values_[key] = {value.get<std::string>(), Value::Kind::Text};
            } else if (value.is_number()) {
                // Keeps the JSON spelling as text, so 0.5 becomes "0.5"; the kind lets Write turn
                // it back into a number.
                values_[key] = {value.dump(), Value::Kind::Number};
            } else if (value.is_boolean()) {
                values_[key] = {value.get<bool>() ? "true" : "false", Value::Kind::Boolean};
            } else {
                dropped += (dropped.empty() ? "" : ", ") + Escaped(key) + " (" + value.type_name() + ")";
            }
        }
        if (!dropped.empty())
            Log::Warning("Preferences: values that are no text, number or boolean dropped: " + dropped);
    } catch (const std::exception& e) {
        // Removes entries read before the failure, so a bad file never leaves a partial set.
        values_.clear();
        Log::Warning("Preferences unreadable, starting empty: " + Escaped(file_.string()) + ": " +
                     Escaped(e.what()));
    }
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(defaultValue) : it->second.text;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    const Value next{std::string(value), Value::Kind::Text};
    auto it = values_.find(key);
    // The kind is compared too: setting "0.5" over the number 0.5 is a change and saves it as
    // text, while setting the same text again skips the disk write.
    if (it != values_.end() && it->second == next) return;
    values_[std::string(key)] = next;
    Write();
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // An absent key changes nothing, so the file is not rewritten.
    if (it == values_.end()) return;
    values_.erase(it);
    Write();
}

void Preferences::DeleteAll() {
    values_.clear();
    Write();
}

void Preferences::Write() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        switch (value.kind) {
            case Value::Kind::Number:
                // The text came from dumping a parsed number, so it parses again.
                doc[key] = nlohmann::json::parse(value.text);
                break;
            case Value::Kind::Boolean:
                doc[key] = value.text == "true";
                break;
            case Value::Kind::Text:
                doc[key] = value.text;
                break;
        }
    }
    try {
        // A bare file name has no parent, and there is then no folder to create.
        if (file_.has_parent_path()) FileSystem::CreateFolder(file_.parent_path());
        // Invalid UTF-8 in a value is replaced rather than failing the whole file.
        FileSystem::WriteTextAtomic(file_, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception& e) {
        Log::Error("Preferences not saved: " + file_.string() + ": " + e.what());
    }
}

}  // namespace Engine
