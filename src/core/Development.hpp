// The development log: `Log(text, level)` writes to the engine log only while the development
// log is active. `SetActiveLog(active)` is called at start-up from the build settings; until
// then the development log is inactive. Safe to call from any thread.
#pragma once

#include <string_view>

#include "platform/engine/Log.hpp"

namespace Common {

class Development {
public:
    static void SetActiveLog(bool active);
    static bool IsActiveLog();
    static void Log(std::string_view text, Engine::LogLevel level = Engine::LogLevel::Info);
};

}  // namespace Common
