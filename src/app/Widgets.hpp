// The scenes' interface builders live in the engine's UI layer (platform/ui/Widgets.hpp); these
// names keep the app's code reading as before.
#pragma once

#include "platform/ui/Widgets.hpp"

namespace Glowdash::App {

using Engine::UI::Label;
using Engine::UI::Picture;
using Engine::UI::Widget;

}  // namespace Glowdash::App
