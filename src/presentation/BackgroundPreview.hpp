// A still-life of one background theme as the play scene shows it, for content checks and
// screenshots: the camera behind the hero, a stretch of lane, all seven themes with the chosen
// one turned on through `FXController`, and a generated song playing for its equalizers.
// Step the context a few seconds for the particles and bars to fill, then render its main camera.
#pragma once

#include "core/BackgroundSettings.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

// Builds the preview on `context` (an otherwise empty headless context).
void BuildBackgroundPreview(Engine::Context& context, BackgroundType type);

}  // namespace Lumenrun
