#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kelmora::Content {

// The pass phrase and salt content files are encrypted with. Deployment values: never logged,
// and wiped from memory when the key goes (every copy wipes its own).
struct ContentKey {
    std::string passPhrase;
    std::vector<uint8_t> salt;
    ~ContentKey();
};

// Overwrites the text's bytes with zeros in a way the compiler keeps; for secrets.
void WipeSecret(std::string& text);

// Raised when no content key is configured or the configured one is malformed. The message never
// carries the values.
class ContentKeyError : public std::runtime_error {
public:
    explicit ContentKeyError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr std::size_t kContentSaltBytes = 8;

// Hex text of exactly kContentSaltBytes bytes; throws ContentKeyError otherwise.
std::vector<uint8_t> ParseContentSalt(std::string_view hex);

// Where the deployment's content key comes from, first match wins:
//  1. the environment: GLOWDASH_CONTENT_PASS_PHRASE and GLOWDASH_CONTENT_SALT_HEX (both set);
//  2. the deployment settings file named by GLOWDASH_DEPLOYMENT_SETTINGS, else BuildSetting.json in
//     the assets folder: the members "content_pass_phrase" and "content_salt_hex".
class GlobalKey {
public:
    using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

    // The configured pass phrase; throws ContentKeyError when none is configured.
    static std::string GetMidiKey();
    // The configured pass phrase and salt; throws ContentKeyError when none is configured.
    static ContentKey GetContentKey();

    // The lookup behind both, over a given environment and default settings file.
    static ContentKey LoadContentKey(const EnvironmentLookup& environment,
                                     const std::filesystem::path& defaultSettingsFile);

    // BuildSetting.json in the assets folder (Engine::Resources::DefaultRoot()).
    static std::filesystem::path DefaultSettingsFile();
};

}  // namespace Kelmora::Content
