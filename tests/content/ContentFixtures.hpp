/*
 * Builds paths under the fixture folder fixed at compile time and reads from disk again on each
 * call, so callers share no cached state.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/GlobalKey.hpp"

// The shared content fixtures: files, expected results and their test-only key.
namespace ContentFixtures {

inline std::string Path(const std::string& name) {
    return std::string(GLOWDASH_TEST_FIXTURES) + "/content/" + name;
}

// A file that cannot be opened gives an empty vector, not an error, so a mistyped name shows up
// later as empty content.
inline std::vector<uint8_t> Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Unlike Read, a missing file throws here, because the parser rejects empty input.
inline nlohmann::json Expected(const std::string& stem) {
    std::ifstream in(Path("expected/" + stem + ".json"));
    return nlohmann::json::parse(in);
}

inline nlohmann::json Keys() {
    std::ifstream in(Path("keys.json"));
    return nlohmann::json::parse(in);
}

inline Kelmora::Content::ContentKey Key() {
    const auto keys = Keys();
    return {keys["contentPassPhrase"].get<std::string>(),
            Kelmora::Content::ParseContentSalt(keys["contentSaltHex"].get<std::string>())};
}

// A new stem needs a .mid, a .bin and an expected/ JSON file.
inline const char* const kStems[] = {"simple", "running_status"};

}  // namespace ContentFixtures
