// The system clipboard.
//
// `CopyToClipboard` puts text on the desktop's clipboard (SDL's, while its video subsystem runs)
// and keeps the last text copied through this context as its `ClipboardText` service, which
// headless runs and tests read. It answers false only when the desktop's clipboard refused it.
#pragma once

#include <string>

namespace Engine {

class Context;

struct ClipboardText {
    std::string text;
    // True when the desktop's clipboard took it (false headless).
    bool onDesktop = false;
};

bool CopyToClipboard(Context& context, const std::string& text);

}  // namespace Engine
