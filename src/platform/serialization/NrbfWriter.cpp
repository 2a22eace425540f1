/*
 * Serializes a Graph into one MS-NRBF message. Writer starts at the root and follows references,
 * so objects that the root does not reach are left out, and each object it meets gets a new id.
 * Ordinary objects are met as a reference and wait in a first-in, first-out queue for their turn
 * at top level, while strings and inline value objects are written where they are first used.
 * WriteClass and WriteArray emit the head of an object and leave pending values on a stack of
 * frames, which Drain empties before the next queued object starts. Inconsistencies found on the
 * way throw std::invalid_argument.
 */
#include "platform/serialization/NrbfWriter.hpp"

#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/serialization/NrbfRecords.hpp"

namespace Engine::Nrbf {
namespace {

// Growing byte buffer whose encodings mirror the reader's Cursor, so a change to a format here
// needs the same change there.
class Output {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void Record(RecordType t) { U8(static_cast<uint8_t>(t)); }

    template <typename T>
    void Fixed(T value) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        // The stream is little-endian, so the bytes are reversed on big-endian hosts only.
        if constexpr (std::endian::native == std::endian::big) {
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        }
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }

    void I32(int32_t v) { Fixed(v); }

    void String(std::string_view text) {
        // The reader accepts lengths up to the same limit. It also makes the cast to uint32_t
        // below lossless.
        if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            throw std::invalid_argument("string too long");
        }
        auto length = static_cast<uint32_t>(text.size());
        // The body runs at least once, so empty text still writes its length byte 0. For 300, the
        // low seven bits are 44 and more follow, which gives 0xac; the remaining 2 gives 0x02.
        do {
            uint8_t b = length & 0x7f;
            length >>= 7;
            U8(length ? (b | 0x80) : b);
        } while (length);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }

    // Writes UTF-8, picking the number of bytes by the size of the code. 0x20ac falls in the third
    // branch and becomes 0xe2 0x82 0xac.
    void Char(uint32_t code) {
        if (code < 0x80) {
            U8(static_cast<uint8_t>(code));
        } else if (code < 0x800) {
            U8(static_cast<uint8_t>(0xc0 | (code >> 6)));
            U8(static_cast<uint8_t>(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            U8(static_cast<uint8_t>(0xe0 | (code >> 12)));
            U8(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | (code & 0x3f)));
        } else {
            U8(static_cast<uint8_t>(0xf0 | (code >> 18)));
            U8(static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | (code & 0x3f)));
        }
    }
};

// Serves for one Run, which moves the buffer out. Frames and metadataByInfo_ keep pointers into
// the graph, so it must stay alive and unchanged while writing.
class Writer {
public:
    explicit Writer(const Graph& graph) : graph_(graph) {
        ids_.reserve(graph.objects.size());
        // A starting guess of 64 bytes per object to save reallocations; longer output just grows
        // the buffer.
        out_.bytes.reserve(64 * graph.objects.size() + 64);
    }

    std::vector<uint8_t> Run() {
        const Object* root = graph_.Find(graph_.rootId);
        if (!root || std::holds_alternative<StringObject>(*root)) {
            throw std::invalid_argument("the root must be a class or an array");
        }
        // The root becomes id 1 whatever its graph id is. Registering it before any value is
        // written turns a cycle back to the root into a plain reference.
        ids_[graph_.rootId] = ++counter_;
        out_.Record(RecordType::SerializedStreamHeader);
        // Same order as in the reader's ReadHeader: root id, header id, major version 1, minor
        // version 0.
        out_.I32(counter_);
        out_.I32(-1);
        out_.I32(1);
        out_.I32(0);
        queue_.push_back(graph_.rootId);
        while (!queue_.empty()) {
            int32_t source = queue_.front();
            queue_.pop_front();
            // Find cannot return null here: the root was checked above, and WriteValue checks an
            // object before queueing it.
            const Object& object = *graph_.Find(source);
            if (auto* c = std::get_if<ClassObject>(&object)) {
                WriteClass(*c, ids_.at(source));
            } else if (auto* a = ArrayOf(object)) {
                WriteArray(*a, ids_.at(source));
            } else {
                WriteString(std::get<StringObject>(object), ids_.at(source));
            }
            // The values of an object directly follow its head in the stream, so they must all be
            // out before the next queued object begins.
            Drain();
        }
        out_.Record(RecordType::MessageEnd);
        return std::move(out_.bytes);
    }

private:
    struct Frame {
        const Values* values;
        const ClassInfo* info;          // class members
        const MemberType* elementType;  // array elements
        size_t next = 0;
    };

    // Returns the written id of a library and, on first use, emits its record at the current
    // position. Callers must ask for it before they start the record that mentions it, or the
    // library record would land in the middle of that one.
    int32_t LibraryFor(int32_t sourceLibrary) {
        auto it = libraries_.find(sourceLibrary);
        if (it != libraries_.end()) return it->second;
        auto name = graph_.libraries.find(sourceLibrary);
        if (name == graph_.libraries.end()) throw std::invalid_argument("unknown library");
        int32_t id = ++counter_;
        libraries_.emplace(sourceLibrary, id);
        out_.Record(RecordType::BinaryLibrary);
        out_.I32(id);
        out_.String(name->second);
        return id;
    }

    void WriteClass(const ClassObject& object, int32_t id) {
        const ClassInfo& info = *object.info;
        // The record has no separate count of values; the reader derives it from the member names.
        // A mismatch would put everything after it out of step.
        if (object.values.size() != info.memberNames.size() ||
            (info.hasTypes && info.memberTypes.size() != info.memberNames.size())) {
            throw std::invalid_argument("member values do not match the class's members");
        }
        // Objects usually share their ClassInfo; by name only when they do not.
        std::optional<int32_t> metadata;
        if (auto shared = metadataByInfo_.find(&info); shared != metadataByInfo_.end()) {
            metadata = shared->second;
        } else if (auto named = metadata_.find({info.name, info.libraryId}); named != metadata_.end()) {
            metadata = named->second;
            // Remembers the pointer, so the next object with this ClassInfo skips the lookup by
            // name.
            metadataByInfo_.emplace(&info, named->second);
        }
        if (metadata) {
            // Short form that names the object which carried the full layout. In a root array of
            // two inline values with primitive members, the first is written in full as -2, and
            // the second as -3 with metadata id -2.
            out_.Record(RecordType::ClassWithId);
            out_.I32(id);
            out_.I32(*metadata);
        } else {
            int32_t library = info.libraryId != 0 ? LibraryFor(info.libraryId) : 0;
            if (info.hasTypes) {
                // Emits the library records that the member types need while no record is open.
                // WriteAdditionalInfo then finds them in libraries_ and writes only their ids.
                for (const MemberType& t : info.memberTypes) {
                    if (t.binaryType == BinaryType::Class) LibraryFor(t.libraryId);
                }
            }
            // Library id 0 marks a system class, whose record types have no library id at the end.
            bool system = info.libraryId == 0;
            out_.Record(info.hasTypes
                            ? (system ? RecordType::SystemClassWithMembersAndTypes
                                      : RecordType::ClassWithMembersAndTypes)
                            : (system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers));
            out_.I32(id);
            out_.String(info.name);
            out_.I32(static_cast<int32_t>(info.memberNames.size()));
            for (const auto& name : info.memberNames) out_.String(name);
            if (info.hasTypes) {
                // Two passes, because ReadClass expects the codes of all members before the first
                // additional info.
                for (const MemberType& t : info.memberTypes) out_.U8(static_cast<uint8_t>(t.binaryType));
                for (const MemberType& t : info.memberTypes) WriteAdditionalInfo(t);
            }
            if (!system) out_.I32(library);
            // Registered before the values are drained, so an object of the same class nested
            // among them can already use the short form.
            metadata_.emplace(std::make_pair(info.name, info.libraryId), id);
            metadataByInfo_.emplace(&info, id);
        }
        if (!object.values.empty()) stack_.push_back(Frame{&object.values, &info, nullptr, 0});
    }

    void WriteAdditionalInfo(const MemberType& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                out_.U8(static_cast<uint8_t>(t.primitive));
                break;
            case BinaryType::SystemClass:
                out_.String(t.className);
                break;
            case BinaryType::Class:
                out_.String(t.className);
                out_.I32(LibraryFor(t.libraryId));
                break;
            default:
                break;
        }
    }

    void WriteArray(const ArrayObject& array, int32_t id) {
        bool single = array.shape == ArrayShape::Single && array.lengths.size() == 1;
        const MemberType& element = array.elementType;
        uint64_t count = 1;
        // Elements are stored flat, so their number must be the product of the lengths: 2 and 3
        // need 6 elements.
        for (int32_t length : array.lengths) count *= static_cast<uint64_t>(length);
        if (array.lengths.empty() || count != array.elements.size()) {
            throw std::invalid_argument("array lengths do not match its elements");
        }
        // The compact records hold one length and no shape, rank or bounds, so they fit only
        // one-dimensional arrays of shape Single. Other arrays, including single ones with class
        // elements, take the general BinaryArray form.
        if (single && element.binaryType == BinaryType::Primitive) {
            out_.Record(RecordType::ArraySinglePrimitive);
            out_.I32(id);
            out_.I32(array.lengths[0]);
            out_.U8(static_cast<uint8_t>(element.primitive));
        } else if (single &&
                   (element.binaryType == BinaryType::String || element.binaryType == BinaryType::Object)) {
            out_.Record(element.binaryType == BinaryType::String ? RecordType::ArraySingleString
                                                                 : RecordType::ArraySingleObject);
            out_.I32(id);
            out_.I32(array.lengths[0]);
        } else {
            // Has to come before the array record is opened, since it may write a library record.
            if (element.binaryType == BinaryType::Class) LibraryFor(element.libraryId);
            out_.Record(RecordType::BinaryArray);
            out_.I32(id);
            out_.U8(static_cast<uint8_t>(array.shape));
            out_.I32(static_cast<int32_t>(array.lengths.size()));
            for (int32_t length : array.lengths) out_.I32(length);
            bool offset = array.shape == ArrayShape::SingleOffset ||
                          array.shape == ArrayShape::JaggedOffset ||
                          array.shape == ArrayShape::RectangularOffset;
            if (offset) {
                if (array.lowerBounds.size() != array.lengths.size()) {
                    throw std::invalid_argument("array lower bounds do not match its rank");
                }
                for (int32_t bound : array.lowerBounds) out_.I32(bound);
            }
            out_.U8(static_cast<uint8_t>(element.binaryType));
            WriteAdditionalInfo(element);
        }
        // Primitive elements go out back to back without record codes, as the head already names
        // their type. Other elements wait for Drain.
        if (element.binaryType == BinaryType::Primitive) {
            for (const Value& v : array.elements) WritePrimitive(v, element.primitive);
        } else if (!array.elements.empty()) {
            stack_.push_back(Frame{&array.elements, nullptr, &element, 0});
        }
    }

    void WriteString(const StringObject& s, int32_t id) {
        out_.Record(RecordType::BinaryObjectString);
        out_.I32(id);
        out_.String(s.text);
    }

    void WritePrimitive(const Value& v, PrimitiveType expected) {
        // Raw bytes carry no type of their own, so a value of another type could be read back with
        // the wrong size and shift the rest of the stream.
        if (v.kind != Value::Kind::Primitive || v.type != expected) {
            throw std::invalid_argument("value is not of its member's primitive type");
        }
        switch (v.type) {
            case PrimitiveType::Boolean:
                out_.U8(v.boolean ? 1 : 0);
                break;
            case PrimitiveType::Byte:
                out_.U8(static_cast<uint8_t>(v.uinteger));
                break;
            case PrimitiveType::SByte:
                // -1 goes out as 0xff, which the reader turns back with 255 - 256.
                out_.U8(static_cast<uint8_t>(static_cast<int8_t>(v.integer)));
                break;
            case PrimitiveType::Char:
                out_.Char(static_cast<uint32_t>(v.uinteger));
                break;
            case PrimitiveType::Decimal:
                // A decimal value holds an index into the graph's list of texts, not the number
                // itself.
                if (v.uinteger >= graph_.decimals.size()) throw std::invalid_argument("unknown decimal");
                out_.String(graph_.decimals[v.uinteger]);
                break;
            case PrimitiveType::Double:
                out_.Fixed(v.real);
                break;
            case PrimitiveType::Single:
                out_.Fixed(static_cast<float>(v.real));
                break;
            case PrimitiveType::Int16:
                out_.Fixed(static_cast<int16_t>(v.integer));
                break;
            case PrimitiveType::Int32:
                out_.Fixed(static_cast<int32_t>(v.integer));
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                out_.Fixed(v.integer);
                break;
            case PrimitiveType::UInt16:
                out_.Fixed(static_cast<uint16_t>(v.uinteger));
                break;
            case PrimitiveType::UInt32:
                out_.Fixed(static_cast<uint32_t>(v.uinteger));
                break;
            case PrimitiveType::UInt64:
                out_.Fixed(v.uinteger);
                break;
            case PrimitiveType::None:
                throw std::invalid_argument("invalid primitive type");
        }
    }

    // A member or element value that is not a raw primitive.
    void WriteValue(const Value& v) {
        if (v.kind == Value::Kind::Null) {
            out_.Record(RecordType::ObjectNull);
            return;
        }
        if (v.kind == Value::Kind::Primitive) {
            // No declared type tells the reader what follows here, so the type code goes in front
            // of the raw bytes.
            out_.Record(RecordType::MemberPrimitiveTyped);
            out_.U8(static_cast<uint8_t>(v.type));
            WritePrimitive(v, v.type);
            return;
        }
        const Object* object = graph_.Find(v.reference);
        if (!object) throw std::invalid_argument("reference to an object not in the graph");
        const auto* asClass = std::get_if<ClassObject>(object);
        bool valueType = asClass && asClass->inlineValue;
        // The object met just before is looked up again without moving the count.
        bool repeat = last_ && *last_ == v.reference;
        // The count moves for known objects too, so ids stay unique but may have gaps. After root
        // 1, the new objects A and B get 2 and 3, a return to A writes a reference to 2 but uses
        // up 4, and a new C gets 5. With A met twice in a row, the second time uses up nothing.
        int32_t next = repeat ? counter_ : ++counter_;
        if (!valueType) last_ = v.reference;
        auto known = ids_.find(v.reference);
        if (known != ids_.end()) {
            out_.Record(RecordType::MemberReference);
            out_.I32(known->second);
        } else if (auto* s = std::get_if<StringObject>(object)) {
            ids_[v.reference] = next;
            WriteString(*s, next);
        } else if (valueType) {
            // Objects written in place take the negated count as id, which the reader accepts
            // because it refuses only 0. The entry is made before the object is written, so a
            // later mention becomes a reference.
            ids_[v.reference] = -next;
            WriteClass(*asClass, -next);
        } else {
            // The id is fixed now and the object follows later from the queue. This entry also
            // keeps a second mention from queueing the object again.
            ids_[v.reference] = next;
            out_.Record(RecordType::MemberReference);
            out_.I32(next);
            queue_.push_back(v.reference);
        }
    }

    // Writes the values of the open objects, innermost first, until none is left.
    void Drain() {
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            const Values& values = *frame.values;
            if (frame.next >= values.size()) {
                stack_.pop_back();
                continue;
            }
            size_t index = frame.next;
            if (frame.info) {
                frame.next += 1;
                const ClassInfo& info = *frame.info;
                if (info.hasTypes && info.memberTypes[index].binaryType == BinaryType::Primitive) {
                    WritePrimitive(values[index], info.memberTypes[index].primitive);
                } else {
                    WriteValue(values[index]);  // may push a frame; `frame` is not used after
                }
                continue;
            }
            // Only array elements get here; the reader refuses null runs for class members. A
            // single null goes through WriteValue, 2 to 255 nulls take a one-byte count, and
            // longer runs a four-byte count. Three nulls at index 0 become one record with count
            // 3, and next moves to 3.
            size_t run = 0;
            while (index + run < values.size() && values[index + run].IsNull()) ++run;
            if (run > 1) {
                frame.next += run;
                if (run < 256) {
                    out_.Record(RecordType::ObjectNullMultiple256);
                    out_.U8(static_cast<uint8_t>(run));
                } else {
                    out_.Record(RecordType::ObjectNullMultiple);
                    out_.I32(static_cast<int32_t>(run));
                }
                continue;
            }
            frame.next += 1;
            WriteValue(values[index]);
        }
    }

    const Graph& graph_;
    Output out_;
    // Last number given out. Objects and libraries draw from the same count.
    int32_t counter_ = 0;
    std::optional<int32_t> last_;                     // the last object referenced (value types aside)
    std::unordered_map<int32_t, int32_t> ids_;        // graph id -> written id
    std::unordered_map<int32_t, int32_t> libraries_;  // graph library id -> written id
    // Class name and graph library id -> written id of the object that carries the full layout.
    std::map<std::pair<std::string, int32_t>, int32_t> metadata_;
    std::unordered_map<const ClassInfo*, int32_t> metadataByInfo_;
    // Graph ids of objects that have a written id but are not written yet.
    std::deque<int32_t> queue_;
    std::vector<Frame> stack_;
};

}  // namespace

// Ids in the output are assigned afresh, so they need not match those in the graph, which is left
// unchanged.
std::vector<uint8_t> Write(const Graph& graph) {
    return Writer(graph).Run();
}

}  // namespace Engine::Nrbf
