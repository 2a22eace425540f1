/*
 * Passes this asset's own catalogue slot, debug flag and asset path to LoadContent.
 */
#include "core/GameSettings.hpp"

namespace Lumenrun {

ContentPack& GameSettings::GetContent(bool isInit, const CatalogueSource& source) {
    return LoadContent(Content, isInit, IsDebugContent, ContentCsvAsset, source);
}

}  // namespace Lumenrun
