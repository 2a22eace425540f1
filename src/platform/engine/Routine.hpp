// Routines: C++20 coroutines resumed by the frame loop.
//
// A routine is a function returning `Engine::Routine` that uses `co_await`:
//
//     Engine::Routine Blink(Light& light) {
//         for (;;) {
//             light.Toggle();
//             co_await Engine::WaitForSeconds(0.5);    // game time (scaled)
//         }
//     }
//     component.StartRoutine(Blink(light));
//
// Contract:
// - Starting a routine runs it at once up to its first wait. It is then resumed by the frame loop:
//   after the components' Update, in this order: next-frame waits, game-time waits (by due time),
//   real-time waits (by due time), condition waits, external waits that were woken. End-of-frame
//   waits resume after LateUpdate and the tweens, in the same frame.
// - Waits: `WaitForSeconds(s)` (scaled game time; s <= 0 waits one frame), `WaitForRealSeconds(s)`,
//   `NextFrame()`, `EndOfFrame()`, `WaitUntil(cond)` / `WaitWhile(cond)` (checked once per frame,
//   first on the next frame), `co_await OtherRoutine()` (runs the other routine nested and
//   continues when it ends), and `ExternalWait(arm)`, the hook for other layers: `arm` receives a
//   `RoutineWaker`; calling `Wake()` on the main thread resumes the routine in the next routine
//   pass (the net layer uses it to wait for a web request).
// - A routine started on a component stops when that component is disabled or destroyed (its
//   coroutine frame is destroyed at once, or right after it suspends when it stops itself).
// - A routine that throws is logged at error level and ends; nothing else is affected.
// - Waiting on game time costs nothing per frame until due: waits sit in a heap ordered by due time.
// - Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

class Component;
class RoutineScheduler;
struct RoutineTask;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> parent;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine runs it nested.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Identifies a started routine; 0 is "none".
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId, RoutineId) = default;
};

// Resumes a routine suspended on an `ExternalWait`. Copyable; stale wakers do nothing.
class RoutineWaker {
public:
    RoutineWaker() = default;
    void Wake() const;
    bool Pending() const;

private:
    friend class RoutineScheduler;
    RoutineWaker(std::weak_ptr<RoutineScheduler*> scheduler, uint64_t id, uint64_t serial)
        : scheduler_(std::move(scheduler)), id_(id), serial_(serial) {}
    std::weak_ptr<RoutineScheduler*> scheduler_;
    uint64_t id_ = 0;
    uint64_t serial_ = 0;
};

enum class WaitKind { None, NextFrame, GameTime, RealTime, EndOfFrame, Condition, External, Woken };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;
    std::function<void(RoutineWaker)> arm;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter WaitForSeconds(double seconds) {
    return {WaitKind::GameTime, seconds, {}, {}};
}
inline WaitAwaiter WaitForRealSeconds(double seconds) {
    return {WaitKind::RealTime, seconds, {}, {}};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0, {}, {}};
}
inline WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0, {}, {}};
}
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {WaitKind::Condition, 0, std::move(condition), {}};
}
inline WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return {WaitKind::Condition, 0, [c = std::move(condition)] { return !c(); }, {}};
}
inline WaitAwaiter ExternalWait(std::function<void(RoutineWaker)> arm) {
    return {WaitKind::External, 0, {}, std::move(arm)};
}

struct RoutineTask {
    uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    uint64_t serial = 0;  // changes with every wait; stale queue entries are skipped
    int64_t queuedFrame = 0;
    std::function<bool()> condition;
    bool running = false;
    bool stopRequested = false;
    bool failed = false;
};

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine`, owned by `owner` (may be null: then only `Stop` ends it early).
    RoutineId Start(Routine routine, Component* owner = nullptr);
    void Stop(RoutineId id);
    void StopAllOwnedBy(const Component* owner);
    void StopAll();
    bool IsRunning(RoutineId id) const { return tasks_.count(id.value) != 0; }
    std::size_t Count() const { return tasks_.size(); }

    // Frame loop: the main routine pass and the end-of-frame pass.
    void RunFrame(int64_t frame, double gameTime, double realTime);
    void RunEndOfFrame(int64_t frame);

    // The scheduler's clock, as of the last pass (used to compute due times).
    void SetClock(int64_t frame, double gameTime, double realTime) {
        frame_ = frame;
        gameTime_ = gameTime;
        realTime_ = realTime;
    }

private:
    friend struct WaitAwaiter;
    friend class RoutineWaker;

    struct Ticket {
        uint64_t id;
        uint64_t serial;
    };
    struct Timed {
        double due;
        uint64_t seq;
        Ticket ticket;
        bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    using TimerHeap = std::priority_queue<Timed, std::vector<Timed>, std::greater<>>;

    void Suspend(RoutineTask& task, std::coroutine_handle<> leaf, WaitAwaiter& wait);
    void Wake(uint64_t id, uint64_t serial);
    bool WakePending(uint64_t id, uint64_t serial) const;
    RoutineTask* Waiting(const Ticket& t, WaitKind kind);
    void Resume(RoutineTask& task);
    void Finish(uint64_t id);
    void RunTimers(TimerHeap& heap, double now, WaitKind kind);
    void RunList(std::vector<Ticket>& list, WaitKind kind, int64_t frame, bool sameFrameToo);

    std::unordered_map<uint64_t, std::unique_ptr<RoutineTask>> tasks_;
    uint64_t nextId_ = 1;
    uint64_t nextSerial_ = 1;
    uint64_t nextSeq_ = 1;
    int64_t frame_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    TimerHeap gameTimers_;
    TimerHeap realTimers_;
    std::vector<Ticket> nextFrame_;
    std::vector<Ticket> endOfFrame_;
    std::vector<Ticket> conditions_;
    std::vector<Ticket> woken_;
    std::shared_ptr<RoutineScheduler*> self_;
};

}  // namespace Engine
