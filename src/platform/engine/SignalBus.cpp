/*
 * Keeps one channel of entries per signal type and delivers signals through it. Removal only marks
 * entries; Compact erases them once no send is running on that channel. This lets handlers
 * register, unregister and send again while Deliver is still walking the list.
 */
#include "platform/engine/SignalBus.hpp"

#include <algorithm>
#include <exception>

#include "platform/engine/Log.hpp"

namespace Engine {

void SignalBus::Add(TypeKey key, const void* owner, Thunk thunk) {
    auto& slot = channels_[key];
    if (!slot) slot = std::make_unique<Channel>();
    // Marked entries don't count as duplicates: an owner removed and added again during a send
    // gets a new entry at the end.
    for (const auto& e : slot->entries)
        if (!e->removed && e->owner == owner) return;
    slot->entries.push_back(std::make_unique<Entry>(Entry{owner, std::move(thunk)}));
}

void SignalBus::Remove(TypeKey key, const void* owner) {
    auto it = channels_.find(key);
    if (it == channels_.end()) return;
    Channel& ch = *it->second;
    for (auto& e : ch.entries) {
        if (!e->removed && e->owner == owner) {
            e->removed = true;
            ch.dirty = true;
        }
    }
    // During a send the erasing is left to Deliver, whose indexes and running handler need the
    // entries in place.
    if (ch.sending == 0) Compact(ch);
}

void SignalBus::UnregisterAll(const void* owner) {
    for (auto& [key, ch] : channels_) {
        for (auto& e : ch->entries) {
            if (!e->removed && e->owner == owner) {
                e->removed = true;
                ch->dirty = true;
            }
        }
        if (ch->sending == 0) Compact(*ch);
    }
}

void SignalBus::Deliver(Channel& ch, const void* signal) {
    // Fixed up front: with 3 entries, one appended by a handler lands at index 3 and this send
    // stops at 2.
    const std::size_t count = ch.entries.size();
    // A counter, since sends nest: an inner send takes it from 1 to 2 and back to 1, so only the
    // outermost one compacts.
    ++ch.sending;
    for (std::size_t i = 0; i < count; ++i) {
        // Index afresh each time: handlers may append entries and reallocate the vector; the
        // entries themselves stay put, and none is erased while a send is in progress.
        Entry* e = ch.entries[i].get();
        if (e->removed) continue;
        try {
            e->thunk(signal);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Signal handler failed: ") + ex.what());
        } catch (...) {
            Log::Error("Signal handler failed: unknown exception");
        }
    }
    if (--ch.sending == 0) Compact(ch);
}

std::size_t SignalBus::Live(const Channel& ch) {
    return static_cast<std::size_t>(
        std::count_if(ch.entries.begin(), ch.entries.end(), [](const auto& e) { return !e->removed; }));
}

void SignalBus::Compact(Channel& ch) {
    if (!ch.dirty) return;
    std::erase_if(ch.entries, [](const auto& e) { return e->removed; });
    ch.dirty = false;
}

}  // namespace Engine
