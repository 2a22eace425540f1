#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Lumenrun {

// A map from string keys that enumerates in insertion order (entries are never removed).
// References to values stay valid while entries are added.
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

    bool Contains(const std::string& key) const { return index_.contains(key); }

    V* Find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Adds an entry; false (and nothing changes) when the key is already present.
    bool Add(const std::string& key, V value) {
        if (index_.contains(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return true;
    }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::deque<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace Lumenrun
