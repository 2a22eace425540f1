/*
 * Converts analytics values to text and JSON, and keeps event parameters as an ordered list with
 * unique keys. Both conversions visit the variant and pick a branch by its type at compile time;
 * they share one shortest-number formatter. The JSON builders use ordered objects, so keys come
 * out in the order they were added.
 */
#include "platform/sdk/AnalyticsValue.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace Engine::Sdk {

namespace {

template <class T>
std::string ShortestText(T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string ValueText(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // Strings and bools are taken out first, since `std::to_chars` accepts neither.
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else {
                return ShortestText(v);
            }
        },
        value);
}

nlohmann::ordered_json ValueJson(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            // Widening 0.1f directly would write 0.10000000149011612; going through the text "0.1"
            // gives the double 0.1.
            if constexpr (std::is_same_v<T, float>) {
                // Through the float's shortest text, so the file shows the value the game set.
                return std::stod(ShortestText(v));
            } else {
                return v;
            }
        },
        value);
}

EventParams::EventParams(std::initializer_list<Entry> entries) {
    for (const auto& entry : entries) Set(entry.first, entry.second);
}

void EventParams::Set(std::string key, AnalyticsValue value) {
    // A repeated key is overwritten in its old place: setting a=1, b=2, a=3 leaves a=3, b=2.
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// The result points into this object's own entry, so it must not outlive it; null means the key is
// absent.
const AnalyticsValue* EventParams::Find(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

nlohmann::ordered_json ParametersJson(const std::vector<Parameter>& parameters) {
    // Starting from an object makes an empty list give {} and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& p : parameters) std::visit([&](const auto& v) { out[p.name] = v; }, p.value);
    return out;
}

nlohmann::ordered_json ParamsJson(const EventParams& params) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) out[key] = ValueJson(value);
    return out;
}

}  // namespace Engine::Sdk
