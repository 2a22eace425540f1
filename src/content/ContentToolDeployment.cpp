/*
 * Fills the four text values in two passes over one table: first through the environment lookup,
 * then, for those still empty, from a JSON file. A missing or unusable file leaves fields empty
 * instead of throwing, so the caller has to check for empty strings.
 */
#include "content/ContentToolDeployment.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/GlobalKey.hpp"
#include "platform/engine/Log.hpp"

namespace Kelmora::ContentTool {

namespace {

// Ties an environment variable and a JSON member to the field they fill. The pointer to member
// lets both loops in Load serve a new value once it has a table row.
struct Value {
    const char* variable;
    const char* member;
    std::string ContentToolDeployment::*field;
};

constexpr Value kValues[] = {
    {"GLOWDASH_CONTENT_TOOL_HOST", "content_tool_host", &ContentToolDeployment::ListingHost},
    {"GLOWDASH_CONTENT_TOOL_STORAGE", "content_tool_storage", &ContentToolDeployment::StorageBase},
    {"GLOWDASH_CONTENT_TOOL_FOLDER_KEY", "content_tool_folder_key", &ContentToolDeployment::FolderKey},
    {"GLOWDASH_CONTENT_TOOL_PASSWORD", "content_tool_password", &ContentToolDeployment::Password},
};

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

ContentToolDeployment ContentToolDeployment::Load(const EnvironmentLookup& environment,
                                                  const std::filesystem::path& defaultSettingsFile) {
    ContentToolDeployment out;
    bool missing = false;
    for (const Value& value : kValues) {
        // A variable set to an empty text counts as missing, so the file can still supply it.
        if (auto found = environment(value.variable); found && !found->empty())
            out.*value.field = *found;
        else
            missing = true;
    }
    // With all four values set in the environment the settings file is not opened.
    if (!missing) return out;
    const auto named = environment("GLOWDASH_DEPLOYMENT_SETTINGS");
    const std::filesystem::path file =
        named && !named->empty() ? std::filesystem::path(*named) : defaultSettingsFile;
    std::ifstream in(file, std::ios::binary);
    if (!in) return out;
    // With exceptions off, a syntax error gives a discarded value, which is_object() rejects just
    // like an array or a number.
    const nlohmann::json settings = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!settings.is_object()) {
        Engine::Log::Warning("deployment settings " + file.string() + " are not a JSON object");
        return out;
    }
    for (const Value& value : kValues) {
        // Keeps the environment's precedence: if only the host was set there, the file's host is
        // ignored and its other three values are used.
        if (!(out.*value.field).empty()) continue;
        const auto it = settings.find(value.member);
        if (it == settings.end()) continue;
        if (it->is_string())
            out.*value.field = it->get<std::string>();
        else
            Engine::Log::Warning(std::string("deployment setting ") + value.member + " is not a text");
    }
    return out;
}

ContentToolDeployment ContentToolDeployment::FromProcess() {
    return Load(&ProcessEnvironment, Content::GlobalKey::DefaultSettingsFile());
}

}  // namespace Kelmora::ContentTool
