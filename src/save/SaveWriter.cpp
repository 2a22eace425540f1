#include "save/SaveWriter.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "platform/engine/Log.hpp"

namespace Lumenrun {

SaveWriter::SaveWriter(WriteFunction write) : write_(std::move(write)), thread_([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SaveWriter::Write(std::filesystem::path file, std::vector<uint8_t> bytes, Report report) {
    {
        std::lock_guard lock(mutex_);
        auto queued =
            std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.file == file; });
        if (queued == queue_.end()) {
            queue_.push_back({std::move(file), {}, {}});
            queued = std::prev(queue_.end());
        }
        queued->bytes = std::move(bytes);
        if (report) queued->reports.push_back(std::move(report));
    }
    wake_.notify_one();
}

bool SaveWriter::Busy(const std::filesystem::path& file) const {
    return running_ == file ||
           std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.file == file; });
}

void SaveWriter::WaitFor(const std::filesystem::path& file) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !Busy(file); });
}

void SaveWriter::Flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
}

void SaveWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and every queued write is done
        Job job = std::move(queue_.front());
        queue_.erase(queue_.begin());
        running_ = job.file;
        lock.unlock();
        Outcome outcome;
        try {
            write_(job.file, job.bytes);
        } catch (const std::exception& e) {
            outcome = e.what();
            Engine::Log::Error(std::string("save data not written: ") + e.what());
        }
        // Reported before the waiters go on: after Flush, every finished write has been reported.
        for (const Report& report : job.reports) {
            try {
                report(outcome);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("save write report failed: ") + e.what());
            }
        }
        lock.lock();
        running_.clear();
        done_.notify_all();
    }
}

}  // namespace Lumenrun
