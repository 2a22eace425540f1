// libFuzzer target: the JSON settings the game reads from files it does not control: settings
// assets (GameSettings, ScenesMap, ComplexityConfig), stored preferences, the build settings
// (InitialSettingData) and the deployment settings holding the content key. Any text may fail
// with the readers' own errors, never otherwise.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "content/GlobalKey.hpp"
#include "core/SettingsAssets.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Preferences.hpp"
#include "services/InitialSettingData.hpp"

namespace {

class ScratchFile {
public:
    ScratchFile() {
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        const auto folder =
            std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
        path_ = folder / ("settings_fuzz_" + std::to_string(::getpid()) + ".json");
    }
    ~ScratchFile() {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The asset asked for first is the input; assets it names are missing (inline ones are read).
    bool first = true;
    const Lumenrun::SettingsAssets::TextReader read = [&](const std::string&) -> std::optional<std::string> {
        if (!std::exchange(first, false)) return std::nullopt;
        return text;
    };
    try {
        Lumenrun::SettingsAssets::LoadGameSettings(read);
    } catch (const std::exception&) {
    }
    first = true;
    try {
        Lumenrun::SettingsAssets::LoadScenesMap(read, "ScenesMap");
    } catch (const std::exception&) {
    }
    first = true;
    try {
        Lumenrun::SettingsAssets::LoadComplexityConfig(read);
    } catch (const std::exception&) {
    }
    try {
        (void)Lumenrun::InitialSettingData::FromJson(text);
    } catch (const std::runtime_error&) {
        // Not JSON or not an object: the documented failure.
    }

    // The readers take a path: the input goes to a file in memory where there is one (a disk file
    // system flushes a file truncated after each write), removed at exit.
    static const ScratchFile file;
    std::ofstream(static_cast<const std::filesystem::path&>(file), std::ios::binary | std::ios::trunc)
        << text;
    Engine::Preferences prefs(file);  // warns and starts empty on bad text
    (void)prefs.GetString("volume");
    try {
        Kelmora::Content::GlobalKey::LoadContentKey([](const char*) { return std::optional<std::string>(); },
                                                    file);
    } catch (const Kelmora::Content::ContentKeyError&) {
    }
    return 0;
}
