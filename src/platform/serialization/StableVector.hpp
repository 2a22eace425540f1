// A sequence whose elements never move: they live in chunks of a fixed count, one allocation per
// chunk, so references and pointers to elements stay valid while elements are added (as in a
// std::deque, whose blocks hold only a few large elements). Elements are only ever appended;
// copies copy the elements, moves take the chunks. Used for the object graph's table and the
// save's ordered maps, which hand out references while they grow.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace Engine {

template <class T, std::size_t kChunk = 256>
class StableVector {
public:
    template <class Owner, class E>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iterator() = default;
        Iterator(Owner* owner, std::size_t index) : owner_(owner), index_(index) {}
        E& operator*() const { return (*owner_)[index_]; }
        E* operator->() const { return &(*owner_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        Owner* owner_ = nullptr;
        std::size_t index_ = 0;
    };

    StableVector() = default;
    StableVector(const StableVector& other) {
        for (const T& e : other) emplace_back(e);
    }
    StableVector& operator=(const StableVector& other) {
        if (this != &other) *this = StableVector(other);
        return *this;
    }
    StableVector(StableVector&& other) noexcept
        : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
    StableVector& operator=(StableVector&& other) noexcept {
        chunks_ = std::move(other.chunks_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ~StableVector() = default;

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ % kChunk == 0) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);  // never grows past this, so never moves
        }
        T& element = chunks_.back().emplace_back(std::forward<Args>(args)...);
        ++size_;
        return element;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    T& back() { return (*this)[size_ - 1]; }

    auto begin() { return Iterator<StableVector, T>(this, 0); }
    auto end() { return Iterator<StableVector, T>(this, size_); }
    auto begin() const { return Iterator<const StableVector, const T>(this, 0); }
    auto end() const { return Iterator<const StableVector, const T>(this, size_); }

    friend bool operator==(const StableVector& a, const StableVector& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    std::vector<std::vector<T>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace Engine
