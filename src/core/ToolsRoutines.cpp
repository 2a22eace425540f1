/*
 * Delayed calls written as coroutines and started on a component.
 */
#include "core/Tools.hpp"
#include "platform/engine/GameObject.hpp"

namespace Common {

namespace {

// The action is taken by value so that the coroutine holds its own copy after the caller has
// returned.
Engine::Routine Timer(double time, std::function<void()> action) {
    co_await Engine::WaitForSeconds(time);
    if (action) action();
}

}  // namespace

Engine::RoutineId Tools::StartTimer(Engine::Component& mono, float time, std::function<void()> action) {
    return mono.StartRoutine(Timer(time, std::move(action)));
}

Engine::RoutineId Tools::NextFrame(Engine::Component& mono, std::function<void()> action) {
    return mono.StartRoutine(StartEndOfFrame(std::move(action)));
}

Engine::Routine Tools::StartEndOfFrame(std::function<void()> action) {
    co_await Engine::EndOfFrame();
    // Calling an empty std::function would throw, so it is skipped.
    if (action) action();
}

}  // namespace Common
