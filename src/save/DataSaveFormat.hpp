#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "save/DataSave.hpp"

namespace Lumenrun::DataSaveFormat {

// A well-formed stream whose graph is not a DataSave this game can read.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The save file's bytes: the MS-NRBF graph of `Lumenrun.DataSave` in the form the platform's
// serializer writes it (list, dictionaries, comparer and pairs included).
std::vector<uint8_t> Encode(const DataSave& save);

// Reads a save file. Members are found by name (order and extra members do not matter, missing
// ones keep their defaults); bytes after the message end are ignored. Throws
// Engine::Nrbf::FormatError for a malformed stream and ContentError for another class, a
// duplicate key or a value of the wrong kind.
DataSave Decode(std::span<const uint8_t> bytes);

}  // namespace Lumenrun::DataSaveFormat
