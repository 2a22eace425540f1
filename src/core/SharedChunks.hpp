#pragma once

#include <cstddef>
#include <memory>

namespace Common {

// Makes many small shared records with one allocation per chunk: each record is its own
// shared pointer (shared by identity as usual) and keeps its chunk alive.
template <typename T, std::size_t ChunkSize = 256>
class SharedChunks {
public:
    std::shared_ptr<T> Make() {
        if (!chunk_ || used_ == ChunkSize) {
            chunk_ = std::make_shared<T[]>(ChunkSize);
            used_ = 0;
        }
        return std::shared_ptr<T>(chunk_, &chunk_[used_++]);
    }

private:
    std::shared_ptr<T[]> chunk_;
    std::size_t used_ = 0;
};

}  // namespace Common
