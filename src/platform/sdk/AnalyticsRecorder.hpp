// The local record of every analytics call the stand-in services receive: one JSON object per
// line in `analytics.jsonl` of the persistent data folder:
//
//     {"time": 12.5, "destination": "firebase", "event": "song_start", "params": {...}}
//
// `time` is the engine's real time in seconds when the call was made; `destination` is "engine",
// "firebase" or "appsflyer"; `params` holds the typed values in the order sent. Lines are appended
// and flushed one by one (the file is a log nobody reads back, so a cut last line is harmless).
// A file that cannot be opened is reported once as a warning and the records are dropped.
// Safe to call from any thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine::Sdk {

class AnalyticsRecorder {
public:
    static constexpr const char* FileName = "analytics.jsonl";

    // `clock` answers the time written into each line.
    AnalyticsRecorder(std::filesystem::path file, std::function<double()> clock);

    void Record(std::string_view destination, std::string_view event, const nlohmann::ordered_json& params);
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::function<double()> clock_;
    std::mutex mutex_;
    std::ofstream out_;
    bool failed_ = false;
};

}  // namespace Engine::Sdk
