// A sample scene that shows the game's artwork on one sheet: every icon of assets/art/ with its
// name, the nine-slice backgrounds at a few sizes, and the covers of the built-in catalogue
// (with the own-track cover), so the pictures can be looked at in one screenshot at any window
// size ("glowdash --scene ArtSheet").
#pragma once

#include <vector>

#include "platform/engine/Context.hpp"

namespace Glowdash::App {

inline constexpr const char* ArtSheetSceneName = "ArtSheet";

// The icon names of assets/art/ (NAME.svg), in sheet order.
const std::vector<const char*>& ArtIconNames();

void BuildArtSheet(Engine::Context& context);

}  // namespace Glowdash::App
