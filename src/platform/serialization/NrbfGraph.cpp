/*
 * Builds values, reads them back and finds objects by id. Graph lookups pass through
 * `ObjectTable::IndexOf`, which turns an id into a position in `entries_` using the arrays and map
 * that `emplace` fills. The typed lookups answer nullptr alike for a value that is no reference,
 * an unknown id and an object of another kind, so callers need a single check.
 */
#include "platform/serialization/NrbfGraph.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Engine::Nrbf {

Value Value::Ref(int32_t id) {
    Value v;
    v.kind = Kind::Reference;
    v.reference = id;
    return v;
}

Value Value::Bool(bool b) {
    Value v;
    v.kind = Kind::Primitive;
    v.type = PrimitiveType::Boolean;
    v.boolean = b;
    return v;
}

Value Value::Int32(int32_t i) {
    Value v;
    v.kind = Kind::Primitive;
    v.type = PrimitiveType::Int32;
    // Widened to the 64-bit union member, which lets `AsInteger` read every signed type from the
    // same field.
    v.integer = i;
    return v;
}

Value Value::Int64(int64_t i) {
    Value v;
    v.kind = Kind::Primitive;
    v.type = PrimitiveType::Int64;
    v.integer = i;
    return v;
}

std::optional<int64_t> Value::AsInteger() const {
    if (kind != Kind::Primitive) return std::nullopt;
    switch (type) {
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
            return integer;
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
            // An unsigned value above 9223372036854775807 has no signed counterpart, so it gives
            // none instead of turning negative.
            if (uinteger > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(uinteger);
        // Char, Decimal, TimeSpan and DateTime also occupy the integer fields but are not integers
        // to callers, so they end here with none.
        default:
            return std::nullopt;
    }
}

std::optional<size_t> ClassInfo::IndexOf(std::string_view member) const {
    for (size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == member) return i;
    }
    return std::nullopt;
}

const Value* ClassObject::Member(std::string_view name) const {
    auto index = info->IndexOf(name);
    // An object holding fewer values than its class has names gives nullptr for the missing ones
    // instead of reading past the end.
    if (!index || *index >= values.size()) return nullptr;
    return &values[*index];
}

namespace {

// Ids below this many slots per object (plus a start) go into the array.
constexpr size_t kSlotsPerObject = 4;
constexpr size_t kFreeSlots = 1024;

}  // namespace

std::optional<size_t> ObjectTable::IndexOf(int32_t id) const {
    const std::vector<uint32_t>& dense = id >= 0 ? dense_ : negative_;
    // Widening before the negation keeps the lowest id, -2147483648, from overflowing; it becomes
    // slot 2147483648.
    const uint64_t slot =
        id >= 0 ? static_cast<uint64_t>(id) : static_cast<uint64_t>(-static_cast<int64_t>(id));
    if (slot < dense.size() && dense[slot] != 0) return dense[slot] - 1;
    // An id may have gone to the map before the array grew past it.
    if (sparse_.empty()) return std::nullopt;
    auto it = sparse_.find(id);
    if (it == sparse_.end()) return std::nullopt;
    return it->second;
}

std::pair<ObjectTable::Entry*, bool> ObjectTable::emplace(int32_t id, Object object) {
    // A taken id keeps its first object; the new one is dropped and the caller gets the existing
    // entry with false.
    if (auto index = IndexOf(id)) return {&entries_[*index], false};
    // Slots store index + 1 in 32 bits, so this bound keeps the last one from wrapping to 0, which
    // means empty.
    if (entries_.size() >= std::numeric_limits<uint32_t>::max()) throw std::length_error("too many objects");
    const auto index = static_cast<uint32_t>(entries_.size());
    std::vector<uint32_t>& dense = id >= 0 ? dense_ : negative_;
    const uint64_t slot =
        id >= 0 ? static_cast<uint64_t>(id) : static_cast<uint64_t>(-static_cast<int64_t>(id));
    // The array limit grows with the table: with no entries it is 4 * 1024 = 4096, so id 4095 gets
    // a slot and id 4096 goes to the map; with 100 entries it is 4496.
    const size_t limit = kSlotsPerObject * (entries_.size() + kFreeSlots);
    if (slot < limit) {
        // Doubling keeps repeated growth cheap, and the limit caps it. An array of 1000 slots
        // asked for slot 1000 grows to 2000.
        if (slot >= dense.size())
            dense.resize(std::min<size_t>(limit, std::max<size_t>(slot + 1, 2 * dense.size())), 0);
        dense[slot] = index + 1;
    } else {
        sparse_.emplace(id, index);
    }
    return {&entries_.emplace_back(id, std::move(object)), true};
}

const Object* ObjectTable::Find(int32_t id) const {
    auto index = IndexOf(id);
    return index ? &entries_[*index].second : nullptr;
}

void ObjectTable::reserve(size_t count) {
    // One slot more than `count`, because ids usually start at 1 and slot 0 exists too. Only
    // capacity changes, so lookups still find nothing.
    dense_.reserve(std::min(count + 1, kSlotsPerObject * (count + kFreeSlots)));
}

const Object* Graph::Find(int32_t id) const {
    return objects.Find(id);
}

const Object* Graph::Resolve(const Value& value) const {
    return value.IsReference() ? Find(value.reference) : nullptr;
}

const ClassObject* Graph::ClassAt(const Value& value) const {
    const Object* object = Resolve(value);
    return object ? std::get_if<ClassObject>(object) : nullptr;
}

const ArrayObject* Graph::ArrayAt(const Value& value) const {
    const Object* object = Resolve(value);
    return object ? ArrayOf(*object) : nullptr;
}

const StringObject* Graph::StringAt(const Value& value) const {
    const Object* object = Resolve(value);
    return object ? std::get_if<StringObject>(object) : nullptr;
}

const ClassObject* Graph::Root() const {
    // Null when no object has the root id, or when that object is an array or a string.
    const Object* object = Find(rootId);
    return object ? std::get_if<ClassObject>(object) : nullptr;
}

std::string_view Graph::LibraryOf(const ClassInfo& info) const {
    auto it = libraries.find(info.libraryId);
    // The view points into the `libraries` entry, so it must not be used after that entry is
    // changed or removed.
    return it == libraries.end() ? std::string_view{} : std::string_view{it->second};
}

}  // namespace Engine::Nrbf
