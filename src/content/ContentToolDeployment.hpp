// The content tool's deployment values: the listing host, the storage base address, the encrypted
// folder key and the tool's password. None is built in; none is ever logged.
//
// Each value comes from the first of: its environment variable (GLOWDASH_CONTENT_TOOL_HOST,
// GLOWDASH_CONTENT_TOOL_STORAGE, GLOWDASH_CONTENT_TOOL_FOLDER_KEY, GLOWDASH_CONTENT_TOOL_PASSWORD),
// then the member of the deployment settings file (named by GLOWDASH_DEPLOYMENT_SETTINGS, else
// BuildSetting.json in the assets folder: "content_tool_host", "content_tool_storage",
// "content_tool_folder_key", "content_tool_password"). A value found nowhere is empty; a settings
// file that is missing or not a JSON object gives no values (its error names the file only).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Kelmora::ContentTool {

struct ContentToolDeployment {
    // "http://host:port"; the listing is host + "/api/objects?folder=" + the folder.
    std::string ListingHost;
    // The storage base address object keys are appended to.
    std::string StorageBase;
    std::string FolderKey;
    std::string Password;

    using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

    static ContentToolDeployment Load(const EnvironmentLookup& environment,
                                      const std::filesystem::path& defaultSettingsFile);
    // From the process environment and the assets' BuildSetting.json.
    static ContentToolDeployment FromProcess();
};

}  // namespace Kelmora::ContentTool
