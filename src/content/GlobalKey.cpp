/*
 * Finds the content pass phrase and salt and checks them before handing them out as a ContentKey.
 * LoadContentKey takes both from the environment or both from the settings file and does not mix
 * the sources. Either way MakeKey refuses an empty phrase and ParseContentSalt decodes the salt,
 * so a key that is returned has a phrase and a salt of full length. Missing or malformed values
 * throw ContentKeyError.
 */
#include "content/GlobalKey.hpp"

#include <openssl/crypto.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Resources.hpp"

namespace Kelmora::Content {

// Overwrites the characters but keeps the length, so the string is not empty afterwards.
void WipeSecret(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
}

ContentKey::~ContentKey() {
    WipeSecret(passPhrase);
    OPENSSL_cleanse(salt.data(), salt.size());
}

namespace {

constexpr const char* kPassPhraseVariable = "GLOWDASH_CONTENT_PASS_PHRASE";
constexpr const char* kSaltVariable = "GLOWDASH_CONTENT_SALT_HEX";
constexpr const char* kSettingsVariable = "GLOWDASH_DEPLOYMENT_SETTINGS";
constexpr const char* kPassPhraseMember = "content_pass_phrase";
constexpr const char* kSaltMember = "content_salt_hex";

// Gives 0 to 15, or -1 for a character that is no hex digit; the caller tests the sign.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

ContentKey MakeKey(std::string passPhrase, std::string_view saltHex) {
    if (passPhrase.empty()) throw ContentKeyError("content pass phrase is empty");
    return ContentKey{std::move(passPhrase), ParseContentSalt(saltHex)};
}

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::vector<uint8_t> ParseContentSalt(std::string_view hex) {
    // Each byte takes two digits. Checking the length first keeps the indices in the loop within
    // the text.
    if (hex.size() != 2 * kContentSaltBytes) throw ContentKeyError("content salt must be 16 hex digits");
    std::vector<uint8_t> salt(kContentSaltBytes);
    for (std::size_t i = 0; i < kContentSaltBytes; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) throw ContentKeyError("content salt must be 16 hex digits");
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        salt[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return salt;
}

ContentKey GlobalKey::LoadContentKey(const EnvironmentLookup& environment,
                                     const std::filesystem::path& defaultSettingsFile) {
    const auto passPhrase = environment(kPassPhraseVariable);
    const auto salt = environment(kSaltVariable);
    // Presence decides here, not content: a variable set to an empty text still counts and then
    // fails in MakeKey instead of falling back to the file. If only one of the two is set, it is
    // ignored and the file must supply both.
    if (passPhrase && salt) return MakeKey(*passPhrase, *salt);

    const auto named = environment(kSettingsVariable);
    const std::filesystem::path file =
        named && !named->empty() ? std::filesystem::path(*named) : defaultSettingsFile;
    std::string text;
    try {
        text = Engine::FileSystem::ReadText(file, Engine::FileSystem::Limits::Settings);
    } catch (const Engine::FileNotFound&) {
        // An absent file is reported as a key that is not configured, apart from the other read
        // errors below.
        throw ContentKeyError("content key is not configured (no deployment settings at " + file.string() +
                              ")");
    } catch (const Engine::FileError& e) {
        throw ContentKeyError(std::string("deployment settings not read: ") + e.what());
    }
    // Bad syntax does not throw here; it yields a discarded value that fails the is_object() test.
    const nlohmann::json settings = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!settings.is_object())
        throw ContentKeyError("deployment settings " + file.string() + " are not a JSON object");
    const auto phraseIt = settings.find(kPassPhraseMember);
    const auto saltIt = settings.find(kSaltMember);
    // The end() tests must stay first, since || then stops before an iterator of a missing member
    // is dereferenced.
    if (phraseIt == settings.end() || saltIt == settings.end() || !phraseIt->is_string() ||
        !saltIt->is_string()) {
        throw ContentKeyError("content key is not configured in " + file.string());
    }
    return MakeKey(phraseIt->get<std::string>(), saltIt->get<std::string>());
}

std::filesystem::path GlobalKey::DefaultSettingsFile() {
    return Engine::Resources::DefaultRoot() / "BuildSetting.json";
}

ContentKey GlobalKey::GetContentKey() {
    return LoadContentKey(&ProcessEnvironment, DefaultSettingsFile());
}

// The temporary key wipes itself when this returns; the result is a separate copy that belongs to
// the caller.
std::string GlobalKey::GetMidiKey() {
    return GetContentKey().passPhrase;
}

}  // namespace Kelmora::Content
