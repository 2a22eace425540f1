/*
 * Passes each log line to a process-wide list of sinks and then to stderr, and builds a recorder
 * on top of such a sink. One mutex covers the list and the whole of each write, so all sinks get
 * lines from different threads in the same order. Each LogCapture keeps its lines under a mutex of
 * its own.
 */
#include "platform/engine/Log.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>

namespace Engine {

namespace {

struct SinkEntry {
    Log::SinkId id;
    Log::Sink sink;
};

struct LogState {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    Log::SinkId nextId = 1;
    std::atomic<bool> console{true};
};

LogState& State() {
    // Built on first use, so logging also works from the constructors of other static objects.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "unknown";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    // The mutex is not recursive and stays held while sinks run, so a sink must not call AddSink
    // or RemoveSink either. The console flag is atomic and needs no lock.
    std::lock_guard lock(s.mutex);
    for (const SinkEntry& e : s.sinks) e.sink(level, text);
    if (s.console.load()) {
        std::cerr << '[' << LogLevelName(level) << "] " << text << '\n';
    }
}

Log::SinkId Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up and are not reused, so a stale id cannot remove a later sink.
    SinkId id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(SinkId id) {
    LogState& s = State();
    // Waits for a write in progress: once this returns, the sink is not called again. LogCapture's
    // destructor relies on that before its state is freed.
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetConsoleEnabled(bool enabled) {
    State().console.store(enabled);
}

bool Log::ConsoleEnabled() {
    return State().console.load();
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture(bool quiet)
    : state_(std::make_unique<State>()), restoreConsole_(Log::ConsoleEnabled()), quiet_(quiet) {
    State* st = state_.get();
    id_ = Log::AddSink([st](LogLevel level, std::string_view text) {
        std::lock_guard lock(st->mutex);
        st->lines.push_back({level, std::string(text)});
    });
    if (quiet_) Log::SetConsoleEnabled(false);
}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
    // Puts back the setting found at construction, so nested quiet captures must end in reverse
    // order to leave the console as it was.
    if (quiet_) Log::SetConsoleEnabled(restoreConsole_);
}

std::vector<LogLine> LogCapture::Lines() const {
    // Writers take the log's mutex first and this one second; logging while holding this one would
    // reverse the order and could deadlock.
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const LogLine& l : state_->lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->lines.begin(), state_->lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->lines.begin(), state_->lines.end(),
                                                  [&](const LogLine& l) { return l.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace Engine
