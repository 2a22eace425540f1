/*
 * Checks the queue that carries actions from any thread to the one calling RunQueued. Each call
 * runs the actions waiting at that moment, in order, and returns how many there were.
 */
#include "platform/engine/DoOnMainThread.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/engine/Log.hpp"

using Engine::DoOnMainThread;

TEST(DoOnMainThread, ConcurrentProducersKeepEachProducersOrder) {
    DoOnMainThread queue;
    constexpr int producers = 8, perProducer = 2000;
    std::vector<std::pair<int, int>> ran;  // touched only on this thread
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        // queue and ran are captured by reference and outlive the threads, which are joined below.
        // p is copied because the loop goes on changing it.
        threads.emplace_back([&queue, &ran, p] {
            for (int i = 0; i < perProducer; ++i)
                queue.QueueOnMainThread([&ran, p, i] { ran.emplace_back(p, i); });
        });
    }
    const auto mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    queue.QueueOnMainThread([&] { allOnMain = allOnMain && std::this_thread::get_id() == mainThread; });
    while (ran.size() < static_cast<std::size_t>(producers) * perProducer)
        queue.RunQueued();  // frames while producers run
    for (auto& t : threads) t.join();
    // The thread check queued above is not counted in ran, so one more run makes sure nothing is
    // still waiting.
    queue.RunQueued();
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(producers * perProducer));
    // next[p] is the number expected from producer p. Producers may interleave freely, but each
    // one's own numbers have to arrive as 0, 1, 2 and so on.
    std::vector<int> next(producers, 0);
    for (auto [p, i] : ran) {
        EXPECT_EQ(i, next[p]);
        next[p] = i + 1;
    }
}

TEST(DoOnMainThread, ActionsQueuedWhileRunningWaitForNextStep) {
    DoOnMainThread queue;
    std::vector<int> order;
    // A named std::function, because the lambda has to refer to itself to queue itself again.
    std::function<void()> again = [&] {
        order.push_back(1);
        queue.QueueOnMainThread(again);
    };
    queue.QueueOnMainThread(again);
    queue.QueueOnMainThread([&] { order.push_back(2); });
    // Just the two actions present at the start run. Otherwise an action that queues itself would
    // keep this call from returning.
    EXPECT_EQ(queue.RunQueued(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_EQ(queue.RunQueued(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST(DoOnMainThread, ThrowingActionIsLoggedAndOthersRun) {
    DoOnMainThread queue;
    Engine::LogCapture capture(true);
    int ran = 0;
    queue.QueueOnMainThread([] { throw std::runtime_error("boom"); });
    queue.QueueOnMainThread([&] { ++ran; });
    // The exception must not leave RunQueued, or the second action would be lost with it.
    queue.RunQueued();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "boom"));
}
