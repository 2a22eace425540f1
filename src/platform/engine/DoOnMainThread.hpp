// The main-thread task queue.
//
// Contract:
// - `QueueOnMainThread(action)` may be called from any thread, at any time.
// - `RunQueued()` is called by the frame loop once per frame on the main thread. It takes the
//   queued actions out one by one under the lock and runs each outside the lock, in queue order.
//   It runs at most the actions that were queued when it began; actions queued meanwhile (also by
//   a running action) wait for the next frame, so an action that re-queues itself cannot stall a
//   frame.
// - An action that throws is logged at error level; the remaining actions still run.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Engine {

class DoOnMainThread {
public:
    void QueueOnMainThread(std::function<void()> action);
    // Returns the number of actions run.
    std::size_t RunQueued();
    std::size_t PendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace Engine
