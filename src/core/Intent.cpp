/*
 * Keeps loosely typed values by key and turns them into text when they are read. A value goes in
 * as std::any, and reading it tries a fixed set of types in turn, so a type outside that set is
 * refused on reading, not on adding.
 */
#include "core/Intent.hpp"

#include <cstdint>
#include <stdexcept>

namespace Lumenrun {

namespace {

template <typename T>
const T* As(const std::any& value) {
    // The pointer form gives null on a mismatch instead of throwing; it matches only the exact
    // stored type, without numeric conversion.
    return std::any_cast<T>(&value);
}

std::string FormatFloat(double value) {
    std::string text = std::to_string(value);
    // Drop the trailing zeros std::to_string pads with ("1.500000" -> "1.5", "2.000000" -> "2").
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

void Intent::Add(const std::string& key, std::any value) {
    if (parameters.contains(key)) {
        throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
    }
    parameters.emplace(key, std::move(value));
}

std::string Intent::GetStringVal(const std::string& key) const {
    auto it = parameters.find(key);
    if (it == parameters.end()) {
        throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    }
    const std::any& v = it->second;
    if (auto s = As<std::string>(v)) return *s;
    if (auto c = As<const char*>(v)) return *c ? std::string(*c) : std::string();
    if (auto b = As<bool>(v)) return *b ? "True" : "False";
    if (auto i = As<int32_t>(v)) return std::to_string(*i);
    if (auto l = As<int64_t>(v)) return std::to_string(*l);
    if (auto f = As<float>(v)) return FormatFloat(*f);
    if (auto d = As<double>(v)) return FormatFloat(*d);
    if (!v.has_value()) return std::string();
    throw std::invalid_argument("Intent value under '" + key + "' has no text form");
}

}  // namespace Lumenrun
