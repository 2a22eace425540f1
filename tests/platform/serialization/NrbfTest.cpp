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

namespace {

// Builds streams record by record.
struct Stream {
    std::vector<uint8_t> bytes;

    Stream& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Stream& I32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Stream& Str(const std::string& s) {
        U8(static_cast<uint8_t>(s.size()));  // short strings only
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Stream& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Stream& End() { return U8(11); }
    // SystemClassWithMembersAndTypes with one member of type Object.
    Stream& ObjectHolder(int32_t id) { return U8(4).I32(id).Str("Holder").I32(1).Str("v").U8(2); }
};

}  // namespace

TEST(Nrbf, ReadsUntypedClassesObjectArraysAndNullRuns) {
    Stream s;
    s.Header().U8(2).I32(1).Str("Box").I32(2).Str("a").Str("b");  // SystemClassWithMembers
    s.U8(8).U8(8).I32(42);                                        // a = MemberPrimitiveTyped Int32 42
    s.U8(9).I32(2);                                               // b = reference to 2
    s.U8(16).I32(2).I32(5);                                       // ArraySingleObject of 5
    s.U8(6).I32(3).Str("x").U8(13).U8(3).U8(9).I32(3);            // "x", 3 nulls, "x" again
    s.End();
    auto read = Nrbf::Read(s.bytes);
    const auto* root = read.graph.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Member("a")->AsInteger(), 42);
    const auto* array = read.graph.ArrayAt(*root->Member("b"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->elements.size(), 5u);
    EXPECT_EQ(read.graph.StringAt(array->elements[0])->text, "x");
    EXPECT_TRUE(array->elements[1].IsNull() && array->elements[3].IsNull());
    EXPECT_EQ(array->elements[4].reference, 3);
    // Written back and read again, the graph is the same.
    auto again = Nrbf::Read(Nrbf::Write(read.graph));
    const auto* array2 = again.graph.ArrayAt(*again.graph.Root()->Member("b"));
    ASSERT_NE(array2, nullptr);
    EXPECT_EQ(array2->elements.size(), 5u);
    EXPECT_EQ(again.graph.StringAt(array2->elements[4])->text, "x");
}

// Hostile streams fail with FormatError: no crash, no unbounded allocation, no endless loop.
TEST(Nrbf, RejectsHostileStreams) {
    auto holder = [](auto&& body) {
        Stream s;
        s.Header().ObjectHolder(1);
        body(s);
        return s.bytes;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"no header", Stream().U8(11).bytes},
        {"wrong version", Stream().U8(0).I32(1).I32(-1).I32(2).I32(0).U8(11).bytes},
        {"no message end", holder([](Stream& s) { s.U8(10); })},
        {"root missing", Stream().Header(7).ObjectHolder(1).U8(10).End().bytes},
        {"unknown reference", holder([](Stream& s) { s.U8(9).I32(99).End(); })},
        {"duplicate id", holder([](Stream& s) { s.U8(6).I32(1).Str("again").End(); })},
        {"huge array", holder([](Stream& s) { s.U8(16).I32(2).I32(0x7fffffff).End(); })},
        {"huge primitive array", holder([](Stream& s) { s.U8(15).I32(2).I32(0x40000000).U8(9).End(); })},
        {"huge rectangular array",
         holder([](Stream& s) { s.U8(7).I32(2).U8(2).I32(2).I32(0x10000).I32(0x10000).U8(2).End(); })},
        {"overflowing lengths", holder([](Stream& s) {
             s.U8(7).I32(2).U8(2).I32(4);
             for (int i = 0; i < 4; ++i) s.I32(0x7fffffff);
             s.U8(2).End();
         })},
        {"negative length", holder([](Stream& s) { s.U8(16).I32(2).I32(-1).End(); })},
        {"huge member count", Stream().Header().U8(4).I32(1).Str("C").I32(0x7fffffff).bytes},
        {"huge string",
         holder([](Stream& s) { s.U8(6).I32(2).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(0x07); })},
        {"over-long length",
         holder([](Stream& s) { s.U8(6).I32(2).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(0x7f); })},
        {"null run too long", holder([](Stream& s) { s.U8(16).I32(2).I32(2).U8(13).U8(3).End(); })},
        {"null run outside an array", holder([](Stream& s) { s.U8(13).U8(1).End(); })},
        {"unknown record type", holder([](Stream& s) { s.U8(99).End(); })},
        {"method call record", holder([](Stream& s) { s.U8(21).End(); })},
        {"invalid primitive", holder([](Stream& s) { s.U8(8).U8(17).End(); })},
        {"unknown metadata", holder([](Stream& s) { s.U8(1).I32(2).I32(77).End(); })},
        {"unknown library", Stream().Header().U8(5).I32(1).Str("C").I32(0).I32(5).End().bytes},
        {"object id 0", Stream().Header(0).ObjectHolder(0).U8(10).End().bytes},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Nrbf::Read(bytes), Nrbf::FormatError);
    }
}

TEST(Nrbf, DeepNestingIsRefusedWithoutRecursion) {
    // Each holder's value is the next holder, written inline: depth far beyond any real graph.
    Stream s;
    s.Header();
    const int depth = 100000;
    for (int i = 1; i <= depth; ++i) {
        if (i == 1) {
            s.ObjectHolder(1);
        } else {
            s.U8(1).I32(i).I32(1);  // ClassWithId, same class
        }
    }
    s.U8(10);
    for (int i = 0; i < depth; ++i) s.U8(10);
    s.End();
    EXPECT_THROW(Nrbf::Read(s.bytes), Nrbf::FormatError);

    // A shallow chain of the same kind reads.
    Stream ok;
    ok.Header().ObjectHolder(1).U8(1).I32(2).I32(1).U8(1).I32(3).I32(1).U8(10).End();
    auto read = Nrbf::Read(ok.bytes);
    EXPECT_EQ(read.graph.objects.size(), 3u);
    EXPECT_TRUE(std::get<Nrbf::ClassObject>(*read.graph.Find(3)).inlineValue);
}

// Objects by id: ordinary ids (positive and negative, dense) and far ones (kept aside) are all
// found, an id kept aside stays found once the array grows past it, and ids stay unique.
TEST(Nrbf, ObjectTableFindsEveryIdOnceInInsertionOrder) {
    Nrbf::ObjectTable table;
    std::vector<int32_t> ids = {5, -6, 2000000000, 1, -2147483647 - 1, 9999, -3};
    for (int32_t id = 10000; id < 14000; ++id) ids.push_back(id);  // the array grows past 9999
    for (int32_t id : ids) {
        auto [entry, added] = table.emplace(id, Nrbf::StringObject{std::to_string(id)});
        ASSERT_TRUE(added) << id;
        EXPECT_EQ(entry->first, id);
    }
    auto [again, added] = table.emplace(9999, Nrbf::StringObject{"other"});
    EXPECT_FALSE(added);
    EXPECT_EQ(std::get<Nrbf::StringObject>(again->second).text, "9999");
    EXPECT_EQ(table.size(), ids.size());
    for (int32_t id : ids) {
        const Nrbf::Object* object = table.Find(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(std::get<Nrbf::StringObject>(*object).text, std::to_string(id));
    }
    for (int32_t id : {0, 2, -5, 9998, 14000, 2000000001, 2147483647})
        EXPECT_EQ(table.Find(id), nullptr) << id;
    std::vector<int32_t> order;
    for (const auto& [id, object] : table) order.push_back(id);
    EXPECT_EQ(order, ids);
}
