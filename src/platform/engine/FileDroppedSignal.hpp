// A file was dropped onto the game window (or a scripted run's `drop` command): sent on the
// context's signal bus with the dropped file's full path, once per file, on the main thread
// before the frame's updates. Any kind of file is reported; receivers decide what they accept.
#pragma once

#include <string>

namespace Engine {

struct FileDroppedSignal {
    std::string path;
};

}  // namespace Engine
