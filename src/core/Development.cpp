/*
 * Gates development messages behind one process-wide flag, atomic so that threads can switch and
 * read it without a lock.
 */
#include "core/Development.hpp"

#include <atomic>

namespace Common {

namespace {
std::atomic<bool> activeLog{false};
}

void Development::SetActiveLog(bool active) {
    activeLog.store(active);
}

bool Development::IsActiveLog() {
    return activeLog.load();
}

void Development::Log(std::string_view text, Engine::LogLevel level) {
    if (activeLog.load()) Engine::Log::Write(level, text);
}

}  // namespace Common
