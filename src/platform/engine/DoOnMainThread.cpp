/*
 * Collects actions under a mutex and runs them in batches, one batch per call of RunQueued.
 */
#include "platform/engine/DoOnMainThread.hpp"

#include <exception>
#include <string>

#include "platform/engine/Log.hpp"

namespace Engine {

void DoOnMainThread::QueueOnMainThread(std::function<void()> action) {
    // Calling an empty function would throw later, far from whoever queued it.
    if (!action) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
}

std::size_t DoOnMainThread::RunQueued() {
    std::size_t budget;
    {
        std::lock_guard lock(mutex_);
        // With two actions queued, one that queues a third still leaves the budget at 2.
        budget = queue_.size();
    }
    std::size_t ran = 0;
    for (; ran < budget; ++ran) {
        std::function<void()> action;
        {
            // Released before the action runs: the mutex is not recursive, and an action may queue
            // another.
            std::lock_guard lock(mutex_);
            // An action that itself calls RunQueued can leave fewer entries than the budget.
            if (queue_.empty()) break;
            action = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread action failed: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread action failed: unknown exception");
        }
    }
    return ran;
}

std::size_t DoOnMainThread::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace Engine
