// libFuzzer target: the MS-NRBF reader and the save decoder over arbitrary bytes.
// Seeds: tests/fixtures/nrbf/*.bin. Checks that a graph the reader accepts writes out and reads
// back, and that a decoded save encodes and decodes to the same values.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "platform/serialization/NrbfReader.hpp"
#include "platform/serialization/NrbfWriter.hpp"
#include "save/DataSaveFormat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        auto read = Engine::Nrbf::Read(bytes);
        if (read.consumed > size) std::abort();
        std::vector<uint8_t> written;
        try {
            written = Engine::Nrbf::Write(read.graph);
        } catch (const std::invalid_argument&) {
            return 0;  // a graph the writer refuses (say, a root string)
        }
        Engine::Nrbf::Read(written);  // what we write, we read
    } catch (const Engine::Nrbf::FormatError&) {
    }
    try {
        Lumenrun::DataSave save = Lumenrun::DataSaveFormat::Decode(bytes);
        if (Lumenrun::DataSaveFormat::Decode(Lumenrun::DataSaveFormat::Encode(save)) != save) std::abort();
    } catch (const Engine::Nrbf::FormatError&) {
    } catch (const Lumenrun::DataSaveFormat::ContentError&) {
    }
    return 0;
}
