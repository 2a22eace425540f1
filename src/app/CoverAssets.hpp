// The cover store of a scene: the settings asset "ContentCavers" (settings/ContentCavers.json)
// registered in the service registry with its covers mapped over the catalogue that the game
// reads, so the menu and the finish screen's song offers find a cover per song through it.
// Scenes that show covers register it in their bootstrap; the start scene does not, since the
// mapping reads the catalogue (GetContent loads it once) and the start scene fetches a newer one.
#pragma once

#include "platform/engine/Context.hpp"

namespace Glowdash::App {

// Registers the asset (with GameSettings first, when missing). Nothing happens when one is
// registered already; when the asset or the catalogue does not load, a warning is logged and
// nothing is registered (the screens then draw songs without covers).
void EnsureContentCavers(Engine::Context& context);

}  // namespace Glowdash::App
