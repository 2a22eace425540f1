#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "platform/serialization/NrbfGraph.hpp"

namespace Engine::Nrbf {

// A stream that is not a complete, well-formed MS-NRBF message.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReadResult {
    Graph graph;
    size_t consumed = 0;  // bytes up to and including the message-end record
};

// Reads one MS-NRBF message: the header, every record an object graph can hold, up to the
// message-end record; whatever follows that record is ignored. Iterative (no recursion) and
// bounded: every length and count is checked against the bytes that remain, the values
// allocated never outnumber the input's bytes, duplicate ids and references to ids that the
// message never defines are rejected. Throws FormatError.
ReadResult Read(std::span<const uint8_t> bytes);

}  // namespace Engine::Nrbf
