#include "save/DataSaveFormat.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/serialization/NrbfReader.hpp"
#include "platform/serialization/NrbfWriter.hpp"
#include "save/DataSaveJson.hpp"

using namespace Lumenrun;
namespace Nrbf = Engine::Nrbf;

namespace {

std::string FixturePath(const std::string& name) {
    return std::string(GLOWDASH_TEST_FIXTURES) + "/nrbf/" + name;
}

std::vector<uint8_t> Bytes(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::ordered_json Json(const std::string& name) {
    std::ifstream in(FixturePath(name));
    return nlohmann::ordered_json::parse(in);
}

const char* const kList =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
const char* const kUserDictionary =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[Lumenrun.UserTrackSave, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null]]";

const char* const kFixtures[] = {"a_empty", "b_typical", "c_list_capacity", "h_content_empty"};

// b_typical read as a graph, changed by `edit`, written again and decoded.
DataSave DecodeEdited(const std::function<void(Nrbf::Graph&)>& edit) {
    Nrbf::Graph graph = Nrbf::Read(Bytes("b_typical.bin")).graph;
    edit(graph);
    return DataSaveFormat::Decode(Nrbf::Write(graph));
}

Nrbf::ClassObject& ClassNamed(Nrbf::Graph& graph, const std::string& name) {
    for (auto& [id, object] : graph.objects) {
        if (auto* c = std::get_if<Nrbf::ClassObject>(&object); c && c->info->name == name) return *c;
    }
    throw std::runtime_error("no class " + name);
}

// Every object of the class gets the same new metadata (the writer shares it by name).
void EditClass(Nrbf::Graph& graph, const std::string& name,
               const std::function<void(Nrbf::ClassInfo&, Nrbf::Values&)>& edit) {
    auto info = std::make_shared<Nrbf::ClassInfo>(*ClassNamed(graph, name).info);
    bool first = true;
    for (auto& [id, object] : graph.objects) {
        auto* c = std::get_if<Nrbf::ClassObject>(&object);
        if (!c || c->info->name != name) continue;
        Nrbf::ClassInfo scratch = *c->info;
        edit(first ? *info : scratch, c->values);
        first = false;
        c->info = info;
    }
}

}  // namespace

TEST(DataSaveFormat, FixturesReadToTheirContentAndWriteBackIdentically) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        auto bytes = Bytes(std::string(name) + ".bin");
        DataSave save = DataSaveFormat::Decode(bytes);
        EXPECT_EQ(DataSaveJson::ToJson(save), Json(std::string(name) + ".json"));
        EXPECT_EQ(DataSaveFormat::Encode(save), bytes);
        // The JSON form carries everything the file does.
        EXPECT_EQ(DataSaveFormat::Encode(DataSaveJson::FromJson(Json(std::string(name) + ".json"))), bytes);
    }
}

TEST(DataSaveFormat, BytesAfterTheMessageEndAreIgnored) {
    auto bytes = Bytes("b_typical.bin");
    DataSave expected = DataSaveFormat::Decode(bytes);
    // What an in-place write over a longer, older file leaves behind.
    auto longer = Bytes("b_typical.bin");
    std::vector<uint8_t> tail(longer.begin() + 100, longer.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(DataSaveFormat::Decode(bytes), expected);
}

TEST(DataSaveFormat, EveryTruncationIsRejected) {
    auto bytes = Bytes("b_typical.bin");
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::span<const uint8_t> cut(bytes.data(), size);
        EXPECT_THROW(DataSaveFormat::Decode(cut), Nrbf::FormatError) << size;
    }
}

// What the platform's reader accepts is what ours accepts: members by name, defaults for the
// missing ones, wider integer types, any library version.
TEST(DataSaveFormat, ReadsMembersByName) {
    DataSave typical = DataSaveFormat::Decode(Bytes("b_typical.bin"));

    DataSave reversed = DecodeEdited([](Nrbf::Graph& g) {
        EditClass(g, "Lumenrun.DataSave", [](Nrbf::ClassInfo& info, Nrbf::Values& values) {
            std::reverse(info.memberNames.begin(), info.memberNames.end());
            std::reverse(info.memberTypes.begin(), info.memberTypes.end());
            std::reverse(values.begin(), values.end());
        });
    });
    EXPECT_EQ(reversed, typical);

    DataSave swapped = DecodeEdited([](Nrbf::Graph& g) {
        EditClass(g, "Lumenrun.DataSave", [](Nrbf::ClassInfo& info, Nrbf::Values&) {
            std::swap(info.memberNames[1], info.memberNames[3]);  // SkinIndex <-> Orbs, values stay
        });
    });
    EXPECT_EQ(swapped.SkinIndex, 1234);
    EXPECT_EQ(swapped.Orbs, 2);

    DataSave extraAndMissing = DecodeEdited([](Nrbf::Graph& g) {
        EditClass(g, "Lumenrun.ContentTrackSave", [](Nrbf::ClassInfo& info, Nrbf::Values& values) {
            info.memberNames[0] = "Unknown";  // IsOpened is gone, an unknown member appears
            info.memberTypes[0] = {Nrbf::BinaryType::Primitive, Nrbf::PrimitiveType::Int32, {}, 0};
            values[0] = Nrbf::Value::Int32(7);
            info.memberTypes[4].primitive = Nrbf::PrimitiveType::Int32;  // Score written as Int32
            values[4] = Nrbf::Value::Int32(static_cast<int32_t>(values[4].integer));
        });
        g.libraries.begin()->second =
            "Assembly-CSharp, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
    });
    ASSERT_TRUE(extraAndMissing.ContentTracks);
    EXPECT_FALSE(extraAndMissing.ContentTracks->Find("song_a")->IsOpened);
    EXPECT_EQ(extraAndMissing.ContentTracks->Find("song_a")->Score, 15000);
    EXPECT_EQ(extraAndMissing.UserTracks, typical.UserTracks);

    DataSave noBuckets = DecodeEdited([](Nrbf::Graph& g) {
        auto& users = ClassNamed(g, kUserDictionary);
        *const_cast<Nrbf::Value*>(users.Member("HashSize")) = Nrbf::Value::Int32(0);
    });
    EXPECT_TRUE(noBuckets.UserTracks.empty());  // as the platform's dictionary drops its pairs
    EXPECT_EQ(noBuckets.ContentTracks, typical.ContentTracks);
}

TEST(DataSaveFormat, RejectsWhatThePlatformRejects) {
    const std::vector<std::pair<const char*, std::function<void(Nrbf::Graph&)>>> cases = {
        {"another assembly", [](Nrbf::Graph& g) { g.libraries.begin()->second = "Other, Version=0.0.0.0"; }},
        {"root of another class",
         [](Nrbf::Graph& g) {
             g.rootId = 14; /* a UserTrackSave */
         }},
        {"duplicate key",
         [](Nrbf::Graph& g) {
             for (auto& [id, object] : g.objects) {
                 if (auto* s = std::get_if<Nrbf::StringObject>(&object); s && s->text == "user_1")
                     s->text = "user_0";
             }
         }},
        {"list size beyond its items",
         [](Nrbf::Graph& g) {
             auto& list = ClassNamed(g, kList);
             *const_cast<Nrbf::Value*>(list.Member("_size")) = Nrbf::Value::Int32(5);
         }},
        {"negative list size",
         [](Nrbf::Graph& g) {
             auto& list = ClassNamed(g, kList);
             *const_cast<Nrbf::Value*>(list.Member("_size")) = Nrbf::Value::Int32(-1);
         }},
        {"orbs as text",
         [](Nrbf::Graph& g) {
             EditClass(g, "Lumenrun.DataSave", [](Nrbf::ClassInfo& info, Nrbf::Values& values) {
                 info.memberTypes[3] = {Nrbf::BinaryType::String, Nrbf::PrimitiveType::None, {}, 0};
                 values[3] = values[0];
             });
         }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DecodeEdited(edit), DataSaveFormat::ContentError);
    }
}

// Deterministic mutations of a real save: every structural byte of b_typical (record types, ids,
// lengths, counts, values; the letters inside names aside) with its high bit flipped.
// Each either decodes (and then survives a write and read unchanged) or fails with one of the two
// errors; ASan and UBSan check that nothing reads out of bounds on the way.
TEST(DataSaveFormat, EveryByteMutationDecodesOrFailsCleanly) {
    const auto original = Bytes("b_typical.bin");
    size_t decoded = 0;
    auto letter = [&](size_t i) { return i < original.size() && original[i] >= 0x20 && original[i] < 0x7f; };
    for (size_t at = 0; at < original.size(); ++at) {
        if (at > 0 && letter(at - 1) && letter(at) && letter(at + 1)) continue;
        auto bytes = original;
        bytes[at] ^= 0x80;
        try {
            DataSave save = DataSaveFormat::Decode(bytes);
            ++decoded;
            ASSERT_EQ(DataSaveFormat::Decode(DataSaveFormat::Encode(save)), save) << at;
        } catch (const Nrbf::FormatError&) {
        } catch (const DataSaveFormat::ContentError&) {
        }
    }
    EXPECT_GT(decoded, 0u);  // values inside strings and numbers change without breaking the file
}

// The tool's parser gives what the library's ordered parser gives, repeated keys included (the
// first place, the last value), in small objects and in large ones (which it indexes).
TEST(DataSaveJson, ParseOrderedAgreesWithTheLibrary) {
    std::string large = "{";
    for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i % 30) + "\": " + std::to_string(i) + ", ";
    large += "\"nested\": {\"a\": [1, {\"b\": null, \"b\": true}], \"a\": 2.5}}";
    const std::vector<std::string> texts = {
        R"({"z": 1, "a": {"y": [1, 2, {"x": "s"}], "b": false}, "z": 3})",
        R"([{"a": 1}, [], {}, "text", -7, 18446744073709551615, 1e300, null])",
        "  \"just a string\"  ",
        large,
    };
    for (const std::string& text : texts)
        EXPECT_EQ(DataSaveJson::ParseOrdered(text).dump(), nlohmann::ordered_json::parse(text).dump())
            << text;
    for (const char* bad : {"{\"a\": }", "[1, 2", "{} {}", ""})
        EXPECT_THROW(DataSaveJson::ParseOrdered(bad), nlohmann::json::parse_error) << bad;
}
