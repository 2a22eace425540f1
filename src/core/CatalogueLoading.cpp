/*
 * Fills a settings slot with the song catalogue on first use and hands the same object back on
 * later calls. LoadContent asks Load for the pack; Load tries the fetched file and falls back to
 * LoadBuiltIn, which throws when there is no text. The debug prices and the renumbering are then
 * written into the shared pack itself, so they stay for later callers.
 */
#include "core/CatalogueLoading.hpp"

#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {
namespace {

ContentPack LoadBuiltIn(const std::string& builtInAsset, const CatalogueSource& source) {
    Engine::Log::Info("load track list from local file");
    std::optional<std::string> text;
    // An empty std::function would throw when called, so it is tested first; either gap ends in
    // the CatalogueError below.
    if (!builtInAsset.empty() && source.readResource) text = source.readResource(builtInAsset);
    if (!text) throw CatalogueError("the built-in catalogue \"" + builtInAsset + "\" is missing");
    return ContentPack::LoadFromCSV(*text);
}

ContentPack Load(const std::string& builtInAsset, const CatalogueSource& source) {
    std::filesystem::path fetched = source.persistentDataPath / CatalogueSource::kFetchedFile;
    if (source.contentUrl.empty() || !Engine::FileSystem::FileExists(fetched)) {
        return LoadBuiltIn(builtInAsset, source);
    }
    Engine::Log::Info("load track list from server");
    try {
        // A read error and a bad row both land in the catch below, while the fallback runs outside
        // the try, so its CatalogueError reaches the caller.
        return ContentPack::LoadFromCSV(
            Engine::FileSystem::ReadText(fetched, Engine::FileSystem::Limits::Catalogue));
    } catch (const std::exception& e) {
        // The fetched file stays as it is; the built-in catalogue is always there.
        Engine::Log::Error(std::string("fetched track list failed to load: ") + e.what());
    }
    return LoadBuiltIn(builtInAsset, source);
}

}  // namespace

CatalogueSource CatalogueSource::For(Engine::Context& context) {
    Engine::Resources* resources = &context.Assets();
    // The lambda keeps a bare pointer, so the context's resources must outlive the returned
    // source.
    return {Session::Instance().ContentUrl, context.DataFolder(),
            [resources](const std::string& path) { return resources->LoadText(path); }};
}

void RenumberForInit(ContentPack& content) {
    for (size_t i = 0; i < content.TrackPack.size(); ++i)
        content.TrackPack[i].Index = static_cast<int32_t>(i + 1);
}

ContentPack& LoadContent(std::shared_ptr<ContentPack>& content, bool isInit, bool isDebugContent,
                         const std::string& builtInAsset, const CatalogueSource& source) {
    // Load runs before the assignment, so a throw leaves the slot null and the next call tries
    // again.
    if (!content) content = std::make_shared<ContentPack>(Load(builtInAsset, source));
    std::vector<TrackData>& tracks = content->TrackPack;
    if (isDebugContent) {
        for (TrackData& t : tracks) t.Price = Price(Price::Type::SCORE, 0);
        // Read before any renumbering in this call.
        int32_t lastIndex = tracks.empty() ? 0 : tracks.back().Index;
        Engine::Log::Info("last track index and number " + std::to_string(lastIndex) + " " +
                          std::to_string(tracks.size()));
    }
    if (isInit) RenumberForInit(*content);
    return *content;
}

}  // namespace Lumenrun
