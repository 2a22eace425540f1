#pragma once

// The object graph of an MS-NRBF (.NET Remoting Binary Format) stream: classes with named
// members, arrays and strings, held by object id. NrbfReader fills it from bytes, NrbfWriter
// writes one back out.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/serialization/StableVector.hpp"

namespace Engine::Nrbf {

enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class ArrayShape : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// One member value or array element: null, a primitive held inline, or a reference to an
// object of the graph (strings, classes and arrays are all objects).
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };

    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::None;
    union {
        bool boolean;
        int64_t integer;    // signed integer types, TimeSpan ticks, DateTime (raw 64 bits)
        uint64_t uinteger;  // unsigned integer types, Char (code point), Decimal (index in Graph::decimals)
        double real;        // Double and Single
        int32_t reference;  // object id
    };

    Value() : integer(0) {}
    static Value Null() { return {}; }
    static Value Ref(int32_t id);
    static Value Bool(bool v);
    static Value Int32(int32_t v);
    static Value Int64(int64_t v);

    bool IsNull() const { return kind == Kind::Null; }
    bool IsReference() const { return kind == Kind::Reference; }
    // The value as a signed 64-bit integer, for any integer primitive that fits.
    std::optional<int64_t> AsInteger() const;
};

// A list of values; a graph's reader takes their memory from the graph's arena.
using Values = std::pmr::vector<Value>;

// The type of one member as a class record with types describes it.
struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    int32_t libraryId = 0;                          // Class
};

// A class's metadata, shared by every object of the class in a stream.
struct ClassInfo {
    std::string name;
    int32_t libraryId = 0;  // 0 for the system library (no library record)
    std::vector<std::string> memberNames;
    bool hasTypes = false;
    std::vector<MemberType> memberTypes;  // one per member when hasTypes

    // Index of the first member of that name, or none.
    std::optional<size_t> IndexOf(std::string_view member) const;
};

struct ClassObject {
    std::shared_ptr<const ClassInfo> info;
    Values values;             // one per member, in the record's member order
    bool inlineValue = false;  // written inline where referenced (a value type such as a struct)

    // The value of the member with that name, or nullptr when the class has no such member.
    const Value* Member(std::string_view name) const;
};

struct ArrayObject {
    ArrayShape shape = ArrayShape::Single;
    std::vector<int32_t> lengths;
    std::vector<int32_t> lowerBounds;
    MemberType elementType;
    Values elements;  // row-major
};

struct StringObject {
    std::string text;  // UTF-8 as stored
};

// An array held out of line: arrays are few in a graph but large as records, and every object
// slot of the table is as large as the largest alternative. Copies copy the array.
class BoxedArray {
public:
    BoxedArray(ArrayObject array)  // NOLINT(google-explicit-constructor): an Object from an array
        : array_(std::make_unique<ArrayObject>(std::move(array))) {}
    BoxedArray(const BoxedArray& other) : array_(std::make_unique<ArrayObject>(*other.array_)) {}
    BoxedArray& operator=(const BoxedArray& other) {
        if (this != &other) array_ = std::make_unique<ArrayObject>(*other.array_);
        return *this;
    }
    BoxedArray(BoxedArray&&) noexcept = default;
    BoxedArray& operator=(BoxedArray&&) noexcept = default;
    ~BoxedArray() = default;

    ArrayObject& operator*() { return *array_; }
    const ArrayObject& operator*() const { return *array_; }

private:
    std::unique_ptr<ArrayObject> array_;  // never null but after a move
};

using Object = std::variant<ClassObject, BoxedArray, StringObject>;

// The array an object is, or nullptr.
inline const ArrayObject* ArrayOf(const Object& object) {
    const auto* box = std::get_if<BoxedArray>(&object);
    return box ? &**box : nullptr;
}
inline ArrayObject* ArrayOf(Object& object) {
    auto* box = std::get_if<BoxedArray>(&object);
    return box ? &**box : nullptr;
}

// The objects of a graph by id, enumerated in insertion order. An object never moves once added
// (references stay valid while others are added). Lookups cost the same at any size: ids whose
// size is up to a few times the number of objects (what writers assign, positive for objects and
// negative for inline values) are slots of two arrays, any other id sits in a hash map; so a
// hostile id costs no more memory than an ordinary one.
class ObjectTable {
public:
    using Entry = std::pair<const int32_t, Object>;

    // Adds the object unless the id is taken; the entry of the id and whether it was added.
    std::pair<Entry*, bool> emplace(int32_t id, Object object);
    const Object* Find(int32_t id) const;
    bool contains(int32_t id) const { return Find(id) != nullptr; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(size_t count);

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::optional<size_t> IndexOf(int32_t id) const;

    StableVector<Entry> entries_;
    std::vector<uint32_t> dense_;     // id >= 0 -> index + 1 into entries_ (0: none)
    std::vector<uint32_t> negative_;  // -id for ids < 0, the same
    std::unordered_map<int32_t, uint32_t> sparse_;
};

class Graph {
public:
    // Where the reader takes the class objects' values from: one growing block list per graph,
    // released with the last graph that shares it (copies of values take ordinary memory). A
    // value list taken from here must not outlive its graph.
    std::shared_ptr<std::pmr::monotonic_buffer_resource> arena =
        std::make_shared<std::pmr::monotonic_buffer_resource>();
    int32_t rootId = 0;
    std::map<int32_t, std::string> libraries;  // library id -> name
    ObjectTable objects;
    std::vector<std::string> decimals;  // Decimal primitives as written

    const Object* Find(int32_t id) const;
    const Object* Resolve(const Value& value) const;
    const ClassObject* ClassAt(const Value& value) const;
    const ArrayObject* ArrayAt(const Value& value) const;
    const StringObject* StringAt(const Value& value) const;
    const ClassObject* Root() const;
    // The name of a class's library, or empty for the system library.
    std::string_view LibraryOf(const ClassInfo& info) const;
};

}  // namespace Engine::Nrbf
