// The save files' writer thread: encoded bytes in, atomic files out, off the caller's thread.
//
// Contract:
// - `Write(file, bytes)` queues the bytes and returns at once. A write of the same file that is
//   queued and not yet started is replaced (only the newest bytes of a file are written); writes
//   of one file never overtake one another.
// - Each write goes through the function given at construction (an atomic write: a crash or a
//   kill leaves the old file or the new one, never part of one). A write that throws is logged
//   at error level ("save data not written: " + reason) and dropped.
// - `Write(file, bytes, report)` also calls `report` with the outcome (none: written; else the
//   reason) once the write of these bytes, or of newer bytes of the file that replaced them, has
//   finished. It is called on the writer thread, outside the lock, before the write's waiters are
//   released (once `WaitFor` or `Flush` returns, the writes they waited for have reported); a
//   report that throws is logged and ignored.
// - `WaitFor(file)` returns once no write of that file is queued or running; `Flush()` once
//   nothing is. The destructor finishes every queued write, then joins the thread.
// - All members are safe to call from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Lumenrun {

class SaveWriter {
public:
    using WriteFunction = std::function<void(const std::filesystem::path&, std::span<const uint8_t>)>;
    // The outcome of a write: none when the file was written, else why not.
    using Outcome = std::optional<std::string>;
    using Report = std::function<void(const Outcome&)>;

    explicit SaveWriter(WriteFunction write);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    void Write(std::filesystem::path file, std::vector<uint8_t> bytes, Report report = {});
    void WaitFor(const std::filesystem::path& file);
    void Flush();

private:
    struct Job {
        std::filesystem::path file;
        std::vector<uint8_t> bytes;
        std::vector<Report> reports;  // of these bytes and of the older ones they replaced
    };
    void Run();
    bool Busy(const std::filesystem::path& file) const;  // under the lock

    WriteFunction write_;
    std::mutex mutex_;
    std::condition_variable wake_;   // the thread: a job or the end
    std::condition_variable done_;   // waiters: a job finished
    std::vector<Job> queue_;         // in order; at most one per file
    std::filesystem::path running_;  // the file being written, empty when idle
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest exists
};

}  // namespace Lumenrun
