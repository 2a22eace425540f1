#include "platform/serialization/NrbfGraph.hpp"

#include <limits>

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
            if (uinteger > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(uinteger);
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
    if (!index || *index >= values.size()) return nullptr;
    return &values[*index];
}

const Object* Graph::Find(int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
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
    return object ? std::get_if<ArrayObject>(object) : nullptr;
}

const StringObject* Graph::StringAt(const Value& value) const {
    const Object* object = Resolve(value);
    return object ? std::get_if<StringObject>(object) : nullptr;
}

const ClassObject* Graph::Root() const {
    const Object* object = Find(rootId);
    return object ? std::get_if<ClassObject>(object) : nullptr;
}

std::string_view Graph::LibraryOf(const ClassInfo& info) const {
    auto it = libraries.find(info.libraryId);
    return it == libraries.end() ? std::string_view{} : std::string_view{it->second};
}

}  // namespace Engine::Nrbf
