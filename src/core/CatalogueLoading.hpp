#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ContentPack.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

// Where GameSettings.GetContent finds the catalogue text.
struct CatalogueSource {
    static constexpr const char* kFetchedFile = "fetched_content.csv";

    // Session.ContentUrl: empty when no catalogue is fetched.
    std::string contentUrl;
    // The persistent data folder, which holds the fetched catalogue.
    std::filesystem::path persistentDataPath;
    // Reads a built-in resource's text by its path; empty when there is none.
    std::function<std::optional<std::string>(const std::string& path)> readResource;

    // The running game's: Session.ContentUrl, the context's data folder and its resources.
    static CatalogueSource For(Engine::Context& context);
};

// Numbers the songs 1, 2, 3, ... in catalogue order (GetContent with isInit).
void RenumberForInit(ContentPack& content);

// GetContent's algorithm over the settings' `content` slot: loads the catalogue on first use
// (the fetched file when a catalogue address is set and the file exists, else the built-in
// asset `builtInAsset`), makes every song free when `isDebugContent`, renumbers from 1 when
// `isInit`. A fetched catalogue that does not load is logged and the built-in one is used; a
// built-in one that does not load throws CatalogueError and leaves `content` empty.
ContentPack& LoadContent(std::shared_ptr<ContentPack>& content, bool isInit, bool isDebugContent,
                         const std::string& builtInAsset, const CatalogueSource& source);

}  // namespace Lumenrun
