// Opening an address in the system browser.
#pragma once

#include <string>

namespace Engine::Sdk {

// Whether `url` may be handed to the system browser: an http:// or https:// address without
// spaces or control characters.
bool IsOpenableUrl(const std::string& url);

// Hands an openable address to the platform's URL opener (SDL_OpenURL, no shell involved) and
// answers whether it took it; any other text is refused and logged.
bool OpenUrl(const std::string& url);

}  // namespace Engine::Sdk
