/*
 * Turns each analytics call into one line of JSON and appends it to a file opened on the first
 * record. The text is built before the lock is taken, so threads wait for each other only around
 * the file.
 */
#include "platform/sdk/AnalyticsRecorder.hpp"

#include "platform/engine/Log.hpp"

namespace Engine::Sdk {

AnalyticsRecorder::AnalyticsRecorder(std::filesystem::path file, std::function<double()> clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

void AnalyticsRecorder::Record(std::string_view destination, std::string_view event,
                               const nlohmann::ordered_json& params) {
    nlohmann::ordered_json line;
    line["time"] = clock_ ? clock_() : 0.0;
    line["destination"] = destination;
    line["event"] = event;
    line["params"] = params.is_null() ? nlohmann::ordered_json::object() : params;
    // Indent -1 keeps the record on one line; `replace` substitutes invalid UTF-8 where the
    // default would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    std::lock_guard lock(mutex_);
    if (failed_) return;
    if (!out_.is_open()) {
        out_.open(file_, std::ios::app | std::ios::binary);
        if (!out_) {
            failed_ = true;
            Log::Warning("Analytics record cannot be written to " + file_.string());
            return;
        }
    }
    out_ << text << '\n';
    out_.flush();
}

}  // namespace Engine::Sdk
