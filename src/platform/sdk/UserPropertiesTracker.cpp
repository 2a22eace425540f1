/*
 * Keeps each counter as decimal text in the preferences, reading and rewriting it on every
 * increment.
 */
#include "platform/sdk/UserPropertiesTracker.hpp"

#include <charconv>

#include "platform/engine/Preferences.hpp"

namespace Engine::Sdk {

namespace {
std::string KeyOf(std::string_view counter) {
    return "user_properties." + std::string(counter);
}
}  // namespace

int64_t UserPropertiesTracker::Count(std::string_view counter) const {
    const std::string text = preferences_.GetString(KeyOf(counter), "0");
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must consume the whole text: "12x" stops after 12 and counts as 0, as do "-3" and an
    // empty text.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0) return 0;
    return value;
}

void UserPropertiesTracker::Increment(std::string_view counter) {
    preferences_.SetString(KeyOf(counter), std::to_string(Count(counter) + 1));
}

}  // namespace Engine::Sdk
