// The signal bus: typed, synchronous publish and subscribe.
//
// Contract:
// - Receivers are kept per exact signal type (no base-class matching). `Register<T>(receiver)` on
//   an `IReceive<T>` or `Subscribe<T>(owner, handler)` adds one entry at the end of T's list;
//   registering the same receiver for the same type again does nothing.
// - `Send(signal)` calls T's receivers synchronously, in registration order, on the caller's
//   thread, before it returns. A receiver registered during a send is not called by that send; a
//   receiver unregistered during a send is not called any more, even by the send in progress.
//   Handlers may send further signals; they are delivered at once, inside the outer send.
// - A type nobody receives goes nowhere. A handler that throws is logged at error level and the
//   remaining receivers are still called.
// - `Unregister<T>(receiver)` removes one type; `UnregisterAll(owner)` every entry of that owner
//   (for an `IReceive<T>` the owner is the receiver object itself, as a `const void*`).
// - Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

template <class T>
class IReceive {
public:
    virtual ~IReceive() = default;
    virtual void HandleSignal(const T& signal) = 0;
};

class SignalBus {
public:
    SignalBus() = default;
    SignalBus(const SignalBus&) = delete;
    SignalBus& operator=(const SignalBus&) = delete;

    template <class T>
    void Register(IReceive<T>& receiver) {
        IReceive<T>* r = &receiver;
        Add(Key<T>(), OwnerOf(receiver), [r](const void* s) { r->HandleSignal(*static_cast<const T*>(s)); });
    }

    template <class T>
    void Unregister(IReceive<T>& receiver) {
        Remove(Key<T>(), OwnerOf(receiver));
    }

    // `owner` identifies the entry for `Unsubscribe`/`UnregisterAll`; one entry per owner and type.
    template <class T>
    void Subscribe(const void* owner, std::function<void(const T&)> handler) {
        Add(Key<T>(), owner, [h = std::move(handler)](const void* s) { h(*static_cast<const T*>(s)); });
    }

    template <class T>
    void Unsubscribe(const void* owner) {
        Remove(Key<T>(), owner);
    }

    void UnregisterAll(const void* owner);

    template <class T>
    void Send(const T& signal) {
        auto it = channels_.find(Key<T>());
        if (it != channels_.end()) Deliver(*it->second, &signal);
    }

    template <class T>
    std::size_t ReceiverCount() const {
        auto it = channels_.find(Key<T>());
        return it == channels_.end() ? 0 : Live(*it->second);
    }

private:
    using TypeKey = const void*;
    using Thunk = std::function<void(const void*)>;

    struct Entry {
        const void* owner;
        Thunk thunk;
        bool removed = false;
    };
    struct Channel {
        std::vector<std::unique_ptr<Entry>> entries;
        int sending = 0;
        bool dirty = false;
    };

    template <class T>
    static TypeKey Key() {
        static const char key = 0;
        return &key;
    }
    template <class T>
    static const void* OwnerOf(IReceive<T>& receiver) {
        return dynamic_cast<const void*>(&receiver);
    }

    void Add(TypeKey key, const void* owner, Thunk thunk);
    void Remove(TypeKey key, const void* owner);
    void Deliver(Channel& channel, const void* signal);
    static std::size_t Live(const Channel& channel);
    static void Compact(Channel& channel);

    std::unordered_map<TypeKey, std::unique_ptr<Channel>> channels_;
};

}  // namespace Engine
