#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/serialization/StableVector.hpp"

namespace Lumenrun {

// A map from string keys that enumerates in insertion order (entries are never removed).
// References to values stay valid while entries are added. Lookups and additions take constant
// time on average at any size: the entries sit in a `StableVector`, the index is an open-addressed
// table of entry numbers (no allocation per entry).
template <typename V>
class OrderedMap {
public:
    using Entry = std::pair<const std::string, V>;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    bool Contains(std::string_view key) const { return Lookup(key).has_value(); }

    V* Find(std::string_view key) {
        auto index = Lookup(key);
        return index ? &entries_[*index].second : nullptr;
    }
    const V* Find(std::string_view key) const {
        auto index = Lookup(key);
        return index ? &entries_[*index].second : nullptr;
    }

    // Adds an entry; false (and nothing changes) when the key is already present.
    bool Add(const std::string& key, V value) {
        const uint32_t hash = Hash(key);
        if (Lookup(key, hash)) return false;
        Reserve(entries_.size() + 1);
        entries_.emplace_back(key, std::move(value));
        Place(hash, static_cast<uint32_t>(entries_.size()));
        return true;
    }

    // Room in the index for `count` entries, so adding them does not rebuild it.
    void Reserve(size_t count) {
        if (count * 2 <= slots_.size()) return;
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        for (const Slot& s : old)
            if (s.entry != 0) Place(s.hash, s.entry);
    }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0;  // entry number + 1; 0: free
    };

    static uint32_t Hash(std::string_view key) {
        return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
    }

    std::optional<size_t> Lookup(std::string_view key) const { return Lookup(key, Hash(key)); }
    std::optional<size_t> Lookup(std::string_view key, uint32_t hash) const {
        if (slots_.empty()) return std::nullopt;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.entry == 0) return std::nullopt;
            if (s.hash == hash && entries_[s.entry - 1].first == key) return s.entry - 1;
        }
    }
    void Place(uint32_t hash, uint32_t entry) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = {hash, entry};
    }

    Engine::StableVector<Entry> entries_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
};

}  // namespace Lumenrun
