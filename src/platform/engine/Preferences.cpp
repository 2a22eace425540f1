#include "platform/engine/Preferences.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    if (!FileSystem::FileExists(file_)) return;
    try {
        nlohmann::json doc = nlohmann::json::parse(FileSystem::ReadText(file_));
        if (!doc.is_object()) throw std::runtime_error("not an object");
        for (auto& [key, value] : doc.items()) {
            if (value.is_string()) values_[key] = value.get<std::string>();
        }
    } catch (const std::exception& e) {
        values_.clear();
        Log::Warning("Preferences unreadable, starting empty: " + file_.string() + ": " + e.what());
    }
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(defaultValue) : it->second;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[std::string(key)] = std::string(value);
    Write();
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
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
    for (const auto& [key, value] : values_) doc[key] = value;
    try {
        // Invalid UTF-8 in a value is replaced rather than failing the whole file.
        FileSystem::WriteTextAtomic(file_, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception& e) {
        Log::Error("Preferences not saved: " + file_.string() + ": " + e.what());
    }
}

}  // namespace Engine
