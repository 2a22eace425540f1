#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/serialization/NrbfReader.hpp"
#include "platform/serialization/NrbfWriter.hpp"

namespace Nrbf = Engine::Nrbf;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(GLOWDASH_TEST_FIXTURES) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Reading a file of the platform's serializer and writing the graph again gives the same bytes:
// record forms, breadth-first order and the id numbering (gaps included) all agree.
TEST(Nrbf, RewritesFixturesByteForByte) {
    for (const char* name : {"a_empty.bin", "b_typical.bin", "c_list_capacity.bin", "h_content_empty.bin"}) {
        SCOPED_TRACE(name);
        auto bytes = Fixture(name);
        ASSERT_FALSE(bytes.empty());
        auto read = Nrbf::Read(bytes);
        EXPECT_EQ(read.consumed, bytes.size());
        EXPECT_EQ(Nrbf::Write(read.graph), bytes);
    }
}
