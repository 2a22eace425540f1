/*
 * Stores the text in the context's ClipboardText before offering it to SDL, so the kept copy is
 * there even when SDL refuses it or its video subsystem is not running.
 */
#include "platform/ui/Clipboard.hpp"

#include <SDL.h>

#include <memory>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

bool CopyToClipboard(Context& context, const std::string& text) {
    auto& kept = context.Services().GetOrCreate<ClipboardText>();
    kept.text = text;
    kept.onDesktop = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warning(std::string("the clipboard did not take the text: ") + SDL_GetError());
        return false;
    }
    kept.onDesktop = true;
    return true;
}

}  // namespace Engine
