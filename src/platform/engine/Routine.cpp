/*
 * Runs coroutines as tasks that the frame loop resumes when their waits end. A task has a root
 * routine and a leaf, the innermost one now suspended; nested routines share their parent's task.
 * A wait passes through Suspend, which files a ticket in a list or timer heap, and RunFrame or
 * RunEndOfFrame later hands due tickets to Resume. Tickets carry a serial that changes with each
 * wait, so those left from stopped or moved-on tasks are recognised and skipped.
 */
#include "platform/engine/Routine.hpp"

#include <algorithm>
#include <exception>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

// ---- Routine ----

Routine& Routine::operator=(Routine&& other) noexcept {
    // Without this check a self-move would destroy the frame it is meant to keep. The exchange
    // empties the source, so only one Routine destroys a frame.
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Runs when one routine awaits another. The child joins the parent's task and remembers whom to
// continue; returning its handle starts it at once, within the same resume.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& p = handle_.promise();
    p.task = parent.promise().task;
    p.parent = parent;
    return handle_;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // After a failure or stop request the parent must not continue. The no-op handle then returns
    // control to Resume, which finishes the whole task; a root routine, having no parent, returns
    // the same way.
    bool abandon = p.task != nullptr && (p.task->failed || p.task->stopRequested);
    if (p.parent && !abandon) return p.parent;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    // Rethrown only to learn its type. It goes no further, so an awaiting parent cannot catch it;
    // the failed flag ends the whole task instead.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed: unknown exception");
    }
    if (task != nullptr) task->failed = true;
}

// ---- Waits ----

void WaitAwaiter::await_suspend(Routine::Handle h) {
    // The promise must already have its task, set by Start for the root or on awaiting for a
    // nested routine.
    RoutineTask* task = h.promise().task;
    task->scheduler->Suspend(*task, h, *this);
}

void RoutineWaker::Wake() const {
    // Does nothing once the scheduler is gone, so a waker may outlive it.
    if (auto s = scheduler_.lock()) (*s)->Wake(id_, serial_);
}

bool RoutineWaker::Pending() const {
    auto s = scheduler_.lock();
    return s && (*s)->WakePending(id_, serial_);
}

// ---- Scheduler ----

RoutineScheduler::RoutineScheduler() : self_(std::make_shared<RoutineScheduler*>(this)) {}

RoutineScheduler::~RoutineScheduler() {
    // Reset before stopping the tasks, so a waker called while frames are being destroyed no
    // longer finds this scheduler.
    self_.reset();
    StopAll();
}

// Takes over the frame and runs it at once up to its first wait. A short routine may be finished
// on return; its id then matches no task, and stopping it does nothing.
RoutineId RoutineScheduler::Start(Routine routine, Component* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto owned = std::make_unique<RoutineTask>();
    RoutineTask& task = *owned;
    task.id = nextId_++;
    task.owner = owner;
    task.root = h;
    task.leaf = h;
    task.scheduler = this;
    h.promise().task = &task;
    if (owner != nullptr) owner->routines_.push_back(task.id);
    // Copied because Resume may finish and free the task, leaving the reference invalid.
    uint64_t id = task.id;
    tasks_.emplace(id, std::move(owned));
    Resume(task);
    return RoutineId{id};
}

void RoutineScheduler::Stop(RoutineId id) {
    auto it = tasks_.find(id.value);
    if (it == tasks_.end()) return;
    // A frame must not be destroyed while it is executing, so a routine that stops itself is only
    // marked; Resume finishes it after control comes back.
    if (it->second->running) {
        it->second->stopRequested = true;
        return;
    }
    Finish(id.value);
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    if (owner == nullptr || owner->routines_.empty()) return;
    // A copy is needed because Finish removes ids from the owner's list during the loop.
    std::vector<uint64_t> ids = owner->routines_;
    for (uint64_t id : ids) Stop(RoutineId{id});
}

void RoutineScheduler::StopAll() {
    std::vector<uint64_t> ids;
    ids.reserve(tasks_.size());
    for (const auto& [id, task] : tasks_) ids.push_back(id);
    // Ids grow with each start, so sorting stops the tasks in the order they were started.
    std::sort(ids.begin(), ids.end());
    for (uint64_t id : ids) Stop(RoutineId{id});
}

void RoutineScheduler::Suspend(RoutineTask& task, std::coroutine_handle<> leaf, WaitAwaiter& wait) {
    // Remembers the innermost coroutine, since resuming the root would bypass the nested routine
    // that is waiting.
    task.leaf = leaf;
    task.wait = wait.kind;
    // A new serial makes tickets and wakers from earlier waits stale.
    task.serial = nextSerial_++;
    task.queuedFrame = frame_;
    Ticket ticket{task.id, task.serial};
    switch (wait.kind) {
        case WaitKind::GameTime:
            if (wait.seconds > 0) {
                // Due times are absolute: waiting 0.5 s when the clock stands at 2.0 is due at
                // 2.5.
                gameTimers_.push({gameTime_ + wait.seconds, nextSeq_++, ticket});
                break;
            }
            // Zero or negative time still waits for the next frame, so a loop with such a wait
            // cannot spin within one frame. The kind must change too, or Waiting would reject the
            // ticket.
            task.wait = WaitKind::NextFrame;
            nextFrame_.push_back(ticket);
            break;
        case WaitKind::RealTime:
            if (wait.seconds > 0) {
                realTimers_.push({realTime_ + wait.seconds, nextSeq_++, ticket});
                break;
            }
            task.wait = WaitKind::NextFrame;
            nextFrame_.push_back(ticket);
            break;
        case WaitKind::NextFrame:
        case WaitKind::None:
        case WaitKind::Woken:
            task.wait = WaitKind::NextFrame;
            nextFrame_.push_back(ticket);
            break;
        case WaitKind::EndOfFrame:
            endOfFrame_.push_back(ticket);
            break;
        case WaitKind::Condition:
            task.condition = std::move(wait.condition);
            // An empty condition could not be called, so it becomes a one-frame wait.
            if (!task.condition) {
                task.wait = WaitKind::NextFrame;
                nextFrame_.push_back(ticket);
                break;
            }
            conditions_.push_back(ticket);
            break;
        case WaitKind::External:
            // The wait kind and serial are already set, so a wake from inside arm is accepted; it
            // only queues the task and does not resume it here.
            if (wait.arm) wait.arm(RoutineWaker(self_, task.id, task.serial));
            break;
    }
}

void RoutineScheduler::Wake(uint64_t id, uint64_t serial) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    RoutineTask& task = *it->second;
    // Only the current external wait can be woken. Changing the kind to Woken makes a second wake
    // for the same wait do nothing.
    if (task.serial != serial || task.wait != WaitKind::External) return;
    task.wait = WaitKind::Woken;
    woken_.push_back({id, serial});
}

bool RoutineScheduler::WakePending(uint64_t id, uint64_t serial) const {
    auto it = tasks_.find(id);
    return it != tasks_.end() && it->second->serial == serial && it->second->wait == WaitKind::External;
}

RoutineTask* RoutineScheduler::Waiting(const Ticket& t, WaitKind kind) {
    auto it = tasks_.find(t.id);
    if (it == tasks_.end()) return nullptr;
    RoutineTask* task = it->second.get();
    // A ticket counts only if its task still exists, is in this same wait and is not running now.
    if (task->serial != t.serial || task->wait != kind || task->running) return nullptr;
    return task;
}

void RoutineScheduler::Resume(RoutineTask& task) {
    task.wait = WaitKind::None;
    task.condition = nullptr;
    task.running = true;
    // Resuming can suspend the task again and overwrite its leaf. The task itself survives the
    // call, because Stop only marks a running task, so the flags can be read afterwards.
    std::coroutine_handle<> leaf = task.leaf;
    leaf.resume();
    task.running = false;
    if (task.root.done() || task.failed || task.stopRequested) Finish(task.id);
}

void RoutineScheduler::Finish(uint64_t id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    // Taken out of the map before the frame is destroyed: destructors of its locals may call the
    // scheduler again and must not find this task or finish it twice.
    std::unique_ptr<RoutineTask> task = std::move(it->second);
    tasks_.erase(it);
    if (task->owner != nullptr) std::erase(task->owner->routines_, id);
    // Destroying the root frame destroys the nested routines it is awaiting.
    if (task->root) task->root.destroy();
}

void RoutineScheduler::RunTimers(TimerHeap& heap, double now, WaitKind kind) {
    // The small margin absorbs rounding: in double, 0.1 + 0.2 lies slightly above 0.3 but still
    // fires when the clock reads 0.3.
    while (!heap.empty() && heap.top().due <= now + 1e-9) {
        Ticket t = heap.top().ticket;
        heap.pop();
        if (RoutineTask* task = Waiting(t, kind)) Resume(*task);
    }
    // Entries of stopped routines wait in the heap until due; rebuild when they dominate.
    if (heap.size() > 64 && heap.size() > 2 * tasks_.size()) {
        // With 10 tasks the rebuild starts at 65 entries; with 40 tasks, at 81. Only tickets still
        // being waited on are kept.
        std::vector<Timed> keep;
        while (!heap.empty()) {
            if (Waiting(heap.top().ticket, kind) != nullptr) keep.push_back(heap.top());
            heap.pop();
        }
        heap = TimerHeap(std::greater<>{}, std::move(keep));
    }
}

void RoutineScheduler::RunList(std::vector<Ticket>& list, WaitKind kind, int64_t frame, bool sameFrameToo) {
    if (list.empty()) return;
    std::vector<Ticket> current;
    // Swapping empties the shared list, so waits added by resumed routines go to a new one and are
    // not visited in this pass.
    current.swap(list);
    std::vector<Ticket> keep;
    for (const Ticket& t : current) {
        RoutineTask* task = Waiting(t, kind);
        if (task == nullptr) continue;
        // A ticket with queuedFrame 7 is kept while the frame is 7 and can run at 8.
        if (!sameFrameToo && task->queuedFrame >= frame) {
            keep.push_back(t);
            continue;
        }
        if (kind == WaitKind::Condition) {
            // The condition runs outside the coroutine, so its exceptions do not reach the promise
            // and are caught here. Only this task ends; the rest of the list still runs.
            bool ready = false;
            try {
                ready = task->condition();
            } catch (const std::exception& e) {
                Log::Error(std::string("Routine failed: ") + e.what());
                Finish(t.id);
                continue;
            } catch (...) {
                Log::Error("Routine failed: unknown exception");
                Finish(t.id);
                continue;
            }
            // The condition may have stopped this very routine.
            task = Waiting(t, kind);
            if (task == nullptr) continue;
            if (!ready) {
                keep.push_back(t);
                continue;
            }
        }
        Resume(*task);
    }
    // Kept tickets go before those added during the pass, which preserves waiting order.
    list.insert(list.begin(), keep.begin(), keep.end());
}

void RoutineScheduler::RunFrame(int64_t frame, double gameTime, double realTime) {
    // The clock is set first, so waits started by the routines resumed below count from this
    // frame.
    SetClock(frame, gameTime, realTime);
    RunList(nextFrame_, WaitKind::NextFrame, frame, false);
    RunTimers(gameTimers_, gameTime, WaitKind::GameTime);
    RunTimers(realTimers_, realTime, WaitKind::RealTime);
    RunList(conditions_, WaitKind::Condition, frame, false);
    // Comes last and accepts the same frame, so a task woken by a routine resumed above continues
    // in this frame. One woken during this pass waits for the next.
    RunList(woken_, WaitKind::Woken, frame, true);
}

void RoutineScheduler::RunEndOfFrame(int64_t frame) {
    // Waits begun in this frame are accepted, so they end with it. A routine that asks again while
    // resumed here waits until the next call.
    RunList(endOfFrame_, WaitKind::EndOfFrame, frame, true);
}

}  // namespace Engine
