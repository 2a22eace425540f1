#pragma once

#include <cstdint>
#include <vector>

#include "platform/serialization/NrbfGraph.hpp"

namespace Engine::Nrbf {

// Writes a graph in the form the platform's object serializer writes: the header, the root,
// then the objects it refers to breadth first, in member order. A string, and a class object
// marked `inlineValue` (a value type), is written where it is first referenced; a class is
// described in full at its first object and by ClassWithId after that; a library record
// precedes the first class record that needs it; runs of nulls in arrays are compressed.
// Object and library ids are renumbered the serializer's way: one count goes up for every
// non-null reference met (an object met again takes no id, but the count still moves, unless it is the object
// met just before), a new object takes the count, a value type its negative. The graph's own ids are only
// labels. Throws std::invalid_argument for a graph that cannot be written (dangling reference, primitive
// value not of its member's type).
std::vector<uint8_t> Write(const Graph& graph);

}  // namespace Engine::Nrbf
