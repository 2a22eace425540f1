/*
 * Checks an address by its prefix, length and bytes before passing it to SDL, and logs each
 * refusal or failure.
 */
#include "platform/sdk/UrlOpener.hpp"

#include <SDL.h>

#include "platform/engine/Log.hpp"

namespace Engine::Sdk {

bool IsOpenableUrl(const std::string& url) {
    const bool scheme = url.starts_with("https://") || url.starts_with("http://");
    if (!scheme || url.size() <= (url.starts_with("https://") ? 8u : 7u)) return false;
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and fail the test.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("not an http(s) address, not opened: " + url);
        return false;
    }
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warning(std::string("the address could not be opened: ") + SDL_GetError());
#else
    Log::Warning("this platform cannot open addresses");
#endif
    return false;
}

}  // namespace Engine::Sdk
