// The engine log: three levels (information, warning, error), safe to call from any thread.
//
// Contract:
// - `Log::Write(level, text)` (or `Info`/`Warning`/`Error`) hands the line to every installed
//   sink, in installation order, and to the console (stderr) unless the console is switched off.
// - Sinks are called under the log's lock: a sink must not log itself.
// - `LogCapture` installs a sink for the lifetime of the object and records every line; tests use
//   it to assert on what was logged. Captures nest; each sees every line written while it lives.
// - The log is the one process-wide facility of the engine (like the console it writes to); all
//   other engine units are plain objects owned by `Engine::Context`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel : int32_t { Info = 0, Warning = 1, Error = 2 };

std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkId = uint64_t;

    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    static SinkId AddSink(Sink sink);
    static void RemoveSink(SinkId id);

    // Console output (stderr, "[level] text"); on by default.
    static void SetConsoleEnabled(bool enabled);
    static bool ConsoleEnabled();
};

// Records every log line written while it exists.
class LogCapture {
public:
    // `quiet` switches the console off while the capture lives (restored afterwards).
    explicit LogCapture(bool quiet = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(LogLevel level) const;
    // True when a line of `level` contains `fragment`.
    bool Contains(LogLevel level, std::string_view fragment) const;
    std::size_t Count(LogLevel level) const;
    void Clear();

private:
    struct State;
    std::unique_ptr<State> state_;
    Log::SinkId id_;
    bool restoreConsole_;
    bool quiet_;
};

}  // namespace Engine
