/*
 * Carries calls and messages between the game and locally registered classes. Calls go through
 * `classes_` at once, on the caller's thread; messages wait on the main-thread queue and look up
 * their receiver only when they run. The receiver map and its mutex sit in a shared block that
 * queued messages hold weakly, so the queue may outlive the bridge. `classes_` has no lock, so
 * registering and calling must not overlap across threads.
 */
#include "platform/sdk/NativeBridge.hpp"

#include "platform/engine/DoOnMainThread.hpp"

namespace Engine::Sdk {

LocalNativeBridge::LocalNativeBridge(DoOnMainThread& mainThread) : mainThread_(mainThread) {}

LocalNativeBridge::~LocalNativeBridge() {
    // A delivery already running may hold the block alive past this point; emptying the map makes
    // its lookup find nothing.
    std::lock_guard lock(receivers_->mutex);
    receivers_->byClass.clear();
}

void LocalNativeBridge::RegisterClass(std::string className, INativeClass& nativeClass) {
    classes_[std::move(className)] = &nativeClass;
}

void LocalNativeBridge::UnregisterClass(std::string_view className) {
    if (auto it = classes_.find(className); it != classes_.end()) classes_.erase(it);
}

std::optional<int32_t> LocalNativeBridge::CallStatic(std::string_view className, std::string_view method,
                                                     const std::vector<std::string>& args) {
    const auto it = classes_.find(className);
    if (it == classes_.end()) throw NativeCallError("no native class " + std::string(className));
    return it->second->CallStatic(method, args);
}

void LocalNativeBridge::SetMessageReceiver(std::string_view className, MessageReceiver receiver) {
    std::lock_guard lock(receivers_->mutex);
    if (receiver)
        receivers_->byClass.insert_or_assign(std::string(className), std::move(receiver));
    else if (auto it = receivers_->byClass.find(className); it != receivers_->byClass.end())
        receivers_->byClass.erase(it);
}

void LocalNativeBridge::SendMessage(std::string className, std::string message) {
    mainThread_.QueueOnMainThread([weak = std::weak_ptr<Receivers>(receivers_),
                                   className = std::move(className), message = std::move(message)] {
        const auto receivers = weak.lock();
        if (!receivers) return;
        MessageReceiver receiver;
        {
            // The lock ends before the receiver runs, since a receiver calling
            // `SetMessageReceiver` would otherwise lock the same non-recursive mutex twice.
            std::lock_guard lock(receivers->mutex);
            const auto it = receivers->byClass.find(className);
            if (it == receivers->byClass.end()) return;
            receiver = it->second;  // a copy: the receiver may replace itself while it runs
        }
        receiver(message);
    });
}

}  // namespace Engine::Sdk
