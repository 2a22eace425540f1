/*
 * Decodes one MS-NRBF message into a Graph of strings, class objects and arrays keyed by id.
 * Cursor hands out bounds-checked scalars and text, and Reader turns records into graph objects.
 * Nested objects are not read by recursion: storing one pushes a Frame that points at its unfilled
 * slots, and the main loop fills the innermost frame one value at a time. Once the stack is empty,
 * the next byte is a top-level record again. References are kept as plain ids and checked after
 * the end record, because they may point forward. Malformed input ends in a FormatError.
 */
#include "platform/serialization/NrbfReader.hpp"

#include <bit>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/serialization/NrbfRecords.hpp"

namespace Engine::Nrbf {
namespace {

// Largest number of frames open at once; the push of a 257th throws. A parent stays on the stack
// while its last slot is being filled, so a chain that nests through last members counts in full.
constexpr size_t kMaxDepth = 256;
// Tested before the lengths and lower bounds of an array are read, so it also bounds both of those
// loops.
constexpr int32_t kMaxRank = 32;

// Forward-only view of the input. pos_ never passes the end, because each read calls Need before
// it moves, and so the subtraction in Remaining cannot wrap. The bytes are not owned and must
// outlive the cursor.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }

    // Compares n with what is left instead of adding it to pos_, so a huge n cannot overflow the
    // test. It throws before anything is consumed.
    void Need(size_t n) const {
        if (n > Remaining()) throw FormatError("end of stream before the message end");
    }

    uint8_t U8() {
        Need(1);
        return bytes_[pos_++];
    }

    // Goes through memcpy because a value may start at any byte offset, where a direct cast would
    // be a misaligned read. The stream is little-endian, so only big-endian hosts reverse the
    // bytes.
    template <typename T>
    T Fixed() {
        Need(sizeof(T));
        T value;
        std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        if constexpr (std::endian::native == std::endian::big) value = ByteSwap(value);
        return value;
    }

    int32_t I32() { return Fixed<int32_t>(); }

    // A count or length that must not be negative.
    int32_t Count(const char* what) {
        int32_t n = I32();
        if (n < 0) throw FormatError(std::string("negative ") + what);
        return n;
    }

    // LengthPrefixedString: 7-bit varint length (at most 5 bytes, at most INT32_MAX), then UTF-8.
    std::string String() {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = U8();
            // Four bytes have given 28 bits, which leaves 3 more up to INT32_MAX. A fifth byte
            // above 0x07 either exceeds that or carries a continuation bit, so one test refuses
            // both.
            if (i == 4) {
                if (b > 0x07) throw FormatError("string length out of range");
                length |= static_cast<uint32_t>(b) << 28;
                break;
            }
            // Each byte adds seven bits, lowest group first: 0xac 0x02 gives 44 | (2 << 7) = 300.
            length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        // Comes before the string is built, so a false length throws instead of causing a large
        // allocation.
        Need(length);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return text;
    }

    // One UTF-8 encoded character.
    uint32_t Char() {
        uint8_t lead = U8();
        if (lead < 0x80) return lead;
        // The lead byte tells how many continuation bytes follow. Values from 0x80 to 0xbf are
        // continuation bytes themselves and cannot start a character, hence -1; leads above 0xf4
        // would encode numbers past the Unicode range.
        int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
        if (extra < 0 || lead > 0xf4) throw FormatError("invalid character");
        // The mask keeps the payload of the lead: 0x1f, 0x0f or 0x07 for one, two or three extra
        // bytes. For 0xe2 0x82 0xac, code goes through 0x2 and 0x82 to 0x20ac.
        uint32_t code = lead & (0x3f >> extra);
        for (int i = 0; i < extra; ++i) {
            uint8_t b = U8();
            if ((b & 0xc0) != 0x80) throw FormatError("invalid character");
            code = (code << 6) | (b & 0x3f);
        }
        return code;
    }

private:
    template <typename T>
    static T ByteSwap(T value) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// Smallest number of bytes one raw value of the type takes.
size_t MinimumSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        // Char and Decimal vary in length: a character takes one to four bytes, and a decimal is
        // text whose length prefix alone takes one. One byte is therefore the least that either
        // needs.
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        default:
            return 8;
    }
}

// Tests the raw byte before the cast: 1 to 16 pass except 4, and other codes throw.
PrimitiveType ToPrimitive(uint8_t raw) {
    switch (raw) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            return static_cast<PrimitiveType>(raw);
        default:
            throw FormatError("invalid primitive type " + std::to_string(raw));
    }
}

BinaryType ToBinaryType(uint8_t raw) {
    if (raw > 7) throw FormatError("invalid member type " + std::to_string(raw));
    return static_cast<BinaryType>(raw);
}

// Holds the state of one message and serves for one Run, which moves the result out. Frames point
// into objects stored in result_.graph, so those objects must not be moved or erased while stack_
// has entries.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes), budget_(bytes.size()) {}

    ReadResult Run() {
        ReadHeader();
        for (;;) {
            // An open frame goes first, since the next bytes belong to its next slot. The end
            // record is thus recognised only when no object is unfinished.
            if (!stack_.empty()) {
                FillTop();
                continue;
            }
            auto type = static_cast<RecordType>(in_.U8());
            if (type == RecordType::MessageEnd) break;
            ReadTopLevel(type);
        }
        // Only at this point are the ids of the message complete, so a forward reference can be
        // told from one that leads nowhere.
        Validate();
        result_.consumed = in_.Position();
        return std::move(result_);
    }

private:
    // An object whose member values or elements are still being read.
    struct Frame {
        // Points at the values of an object already in the graph. They have their final size when
        // the frame is pushed, so filling them never reallocates.
        Values* slots;
        const ClassInfo* info;          // for class objects; nullptr for arrays
        const MemberType* elementType;  // for arrays
        size_t next = 0;
    };

    Graph& graph() { return result_.graph; }

    void ReadHeader() {
        if (in_.U8() != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            throw FormatError("missing serialization header");
        }
        // Only recorded here; the root object itself comes later in the stream, and Validate
        // checks that it did.
        graph().rootId = in_.I32();
        in_.I32();  // header id
        int32_t major = in_.I32();
        int32_t minor = in_.I32();
        if (major != 1 || minor != 0) throw FormatError("unsupported format version");
    }

    // Charges the slots of class objects and arrays to one allowance that starts at the input size
    // in bytes. With 1000 bytes of input, an array of 600 slots leaves 400, so a second array of
    // 600 throws even if it would pass on its own. Call it before the slots are allocated.
    void Reserve(size_t count) {
        if (count > budget_) throw FormatError("more values than the stream can hold");
        budget_ -= count;
    }

    // Negative ids are accepted; only 0 is refused. emplace leaves an existing entry untouched, so
    // a duplicate id throws without overwriting the first object. Frames keep pointers into the
    // returned object while more are inserted, so the map has to keep its elements in place.
    Object& AddObject(int32_t id, Object object) {
        if (id == 0) throw FormatError("object id 0");
        auto [it, inserted] = graph().objects.emplace(id, std::move(object));
        if (!inserted) throw FormatError("duplicate object id " + std::to_string(id));
        return it->second;
    }

    // An object without slots has nothing left to read, so it opens no frame and does not count
    // towards the depth. Callers must pass the slots of the object stored in the graph, not those
    // of the local that was moved into it.
    void Push(Values* slots, const ClassInfo* info, const MemberType* elementType) {
        if (slots->empty()) return;
        if (stack_.size() >= kMaxDepth) throw FormatError("objects nested too deeply");
        stack_.push_back(Frame{slots, info, elementType, 0});
    }

    void ReadTopLevel(RecordType type) {
        switch (type) {
            case RecordType::BinaryLibrary:
                ReadLibrary();
                return;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                // A class object at top level is not the value of a slot, so inlineValue is false.
                // The writer uses that flag to choose between writing an object in place and
                // writing a reference to it.
                ReadClass(type, false);
                return;
            case RecordType::BinaryObjectString:
                ReadString();
                return;
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                ReadArray(type);
                return;
            default:
                throw FormatError("unexpected record " + std::to_string(static_cast<int>(type)) +
                                  " at top level");
        }
    }

    void ReadLibrary() {
        int32_t id = in_.I32();
        std::string name = in_.String();
        if (!graph().libraries.emplace(id, std::move(name)).second) {
            throw FormatError("duplicate library id " + std::to_string(id));
        }
    }

    // Reads a record that stands for one value (of a member or an element) into `slot`.
    // Returns the number of slots filled (more than one for the null-run records of arrays).
    size_t ReadValueRecord(Value& slot, bool inArray, size_t slotsLeft) {
        for (;;) {
            auto type = static_cast<RecordType>(in_.U8());
            switch (type) {
                case RecordType::BinaryLibrary:
                    // A library record may stand in front of the value that needs it. It fills no
                    // slot, so the loop goes on to the record after it.
                    ReadLibrary();
                    continue;
                case RecordType::ObjectNull:
                    slot = Value::Null();
                    return 1;
                case RecordType::MemberReference: {
                    int32_t id = in_.I32();
                    if (id == 0) throw FormatError("reference to id 0");
                    slot = Value::Ref(id);
                    return 1;
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType primitive = ToPrimitive(in_.U8());
                    slot = ReadPrimitive(primitive);
                    return 1;
                }
                case RecordType::BinaryObjectString:
                    slot = Value::Ref(ReadString());
                    return 1;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    // ReadClass stores the object and opens its frame but reads no member values.
                    // Later FillTop calls read them, before the owner of this slot gets its turn
                    // again.
                    slot = Value::Ref(ReadClass(type, true));
                    return 1;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    slot = Value::Ref(ReadArray(type));
                    return 1;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    // Only the array path in FillTop moves on by the returned count; a class
                    // member takes exactly one slot.
                    if (!inArray) throw FormatError("null run outside an array");
                    size_t count = type == RecordType::ObjectNullMultiple256
                                       ? in_.U8()
                                       : static_cast<size_t>(in_.Count("null count"));
                    // With 10 slots and the run starting at index 7, at most 3 nulls fit. Zero is
                    // refused because the caller moves on by at least one slot.
                    if (count == 0 || count > slotsLeft) throw FormatError("null run out of range");
                    slot = Value::Null();
                    return count;  // the caller's slots were created null
                }
                default:
                    throw FormatError("unexpected record " + std::to_string(static_cast<int>(type)) +
                                      " for a value");
            }
        }
    }

    int32_t ReadString() {
        int32_t id = in_.I32();
        // The text is stored as an object of its own and the caller puts only its id in the slot,
        // so later references can share it.
        AddObject(id, StringObject{in_.String()});
        return id;
    }

    Value ReadPrimitive(PrimitiveType type) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.type = type;
        switch (type) {
            case PrimitiveType::Boolean:
                v.boolean = in_.U8() != 0;
                break;
            case PrimitiveType::Byte:
                v.uinteger = in_.U8();
                break;
            case PrimitiveType::SByte:
                v.integer = in_.U8();
                if (v.integer >= 128) v.integer -= 256;  // two's complement byte
                break;
            case PrimitiveType::Char:
                v.uinteger = in_.Char();
                break;
            case PrimitiveType::Decimal:
                // Taken before the push, so it is the index of the entry about to be added. The
                // text stays in the graph's list and the value holds only that index.
                v.uinteger = graph().decimals.size();
                graph().decimals.push_back(in_.String());
                break;
            case PrimitiveType::Double:
                v.real = in_.Fixed<double>();
                break;
            case PrimitiveType::Single:
                v.real = in_.Fixed<float>();
                break;
            case PrimitiveType::Int16:
                v.integer = in_.Fixed<int16_t>();
                break;
            case PrimitiveType::Int32:
                v.integer = in_.Fixed<int32_t>();
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                v.integer = in_.Fixed<int64_t>();
                break;
            case PrimitiveType::UInt16:
                v.uinteger = in_.Fixed<uint16_t>();
                break;
            case PrimitiveType::UInt32:
                v.uinteger = in_.Fixed<uint32_t>();
                break;
            case PrimitiveType::UInt64:
                v.uinteger = in_.Fixed<uint64_t>();
                break;
            case PrimitiveType::None:
                throw FormatError("invalid primitive type");
        }
        return v;
    }

    // Reads the bytes that belong to a type code. How many there are depends on the code, and
    // kinds without extra data must consume nothing, or the rest of the record would be read out
    // of step.
    MemberType ReadAdditionalInfo(BinaryType binaryType) {
        MemberType t;
        t.binaryType = binaryType;
        switch (binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                t.primitive = ToPrimitive(in_.U8());
                break;
            case BinaryType::SystemClass:
                t.className = in_.String();
                break;
            case BinaryType::Class:
                t.className = in_.String();
                t.libraryId = in_.I32();
                break;
            default:
                break;
        }
        return t;
    }

    int32_t ReadClass(RecordType type, bool inlineValue) {
        int32_t id = in_.I32();
        std::shared_ptr<const ClassInfo> info;
        if (type == RecordType::ClassWithId) {
            int32_t metadataId = in_.I32();
            // A metadata id is the id of an earlier object that carried its full layout. Objects
            // that used ClassWithId themselves are not entered in classes_, so they cannot be
            // named here.
            auto it = classes_.find(metadataId);
            if (it == classes_.end())
                throw FormatError("unknown class metadata " + std::to_string(metadataId));
            info = it->second;
        } else {
            auto built = std::make_shared<ClassInfo>();
            built->name = in_.String();
            int32_t count = in_.Count("member count");
            // Each name takes at least its one-byte length prefix, so a count above the bytes left
            // can never be met. Testing it first also bounds the reserve.
            if (static_cast<size_t>(count) > in_.Remaining()) throw FormatError("member count out of range");
            built->memberNames.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) built->memberNames.push_back(in_.String());
            built->hasTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                              type == RecordType::ClassWithMembersAndTypes;
            if (built->hasTypes) {
                in_.Need(static_cast<size_t>(count));
                // The stream holds the type codes of all members first and their additional info
                // after that, so the codes are set aside for a second pass.
                std::vector<BinaryType> kinds;
                kinds.reserve(static_cast<size_t>(count));
                for (int32_t i = 0; i < count; ++i) kinds.push_back(ToBinaryType(in_.U8()));
                built->memberTypes.reserve(kinds.size());
                for (BinaryType kind : kinds) built->memberTypes.push_back(ReadAdditionalInfo(kind));
            }
            if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
                built->libraryId = in_.I32();
                // The library record has to come before the class that names it; unlike object
                // references, this is not put off to Validate.
                if (!graph().libraries.contains(built->libraryId)) {
                    throw FormatError("unknown library id " + std::to_string(built->libraryId));
                }
            }
            info = std::move(built);
        }
        size_t memberCount = info->memberNames.size();
        Reserve(memberCount);
        ClassObject object{info, Values(memberCount, graph().arena.get()), inlineValue};
        // Store first, then push: the frame takes pointers to the stored values and to the
        // ClassInfo that the stored object shares ownership of, so both stay valid while the
        // members are read.
        auto& stored = std::get<ClassObject>(AddObject(id, std::move(object)));
        if (type != RecordType::ClassWithId) classes_.emplace(id, info);
        Push(&stored.values, stored.info.get(), nullptr);
        return id;
    }

    int32_t ReadArray(RecordType type) {
        int32_t id = in_.I32();
        ArrayObject array;
        size_t count = 0;
        if (type == RecordType::BinaryArray) {
            uint8_t shape = in_.U8();
            if (shape > 5) throw FormatError("invalid array shape");
            array.shape = static_cast<ArrayShape>(shape);
            int32_t rank = in_.I32();
            bool multi =
                array.shape == ArrayShape::Rectangular || array.shape == ArrayShape::RectangularOffset;
            // Only the two rectangular shapes may have more than one dimension.
            if (rank < 1 || rank > kMaxRank || (!multi && rank != 1)) throw FormatError("invalid array rank");
            uint64_t total = 1;
            for (int32_t i = 0; i < rank; ++i) {
                int32_t length = in_.Count("array length");
                array.lengths.push_back(length);
                total *= static_cast<uint64_t>(length);
                // The clamp keeps the product small however many lengths follow, while a later
                // zero still brings it to 0. With 100 bytes left, lengths of 1000 and 0 give first
                // 101 and then 0.
                if (total > in_.Remaining()) total = in_.Remaining() + 1;  // over every bound below
            }
            bool offset = array.shape == ArrayShape::SingleOffset ||
                          array.shape == ArrayShape::JaggedOffset ||
                          array.shape == ArrayShape::RectangularOffset;
            if (offset) {
                for (int32_t i = 0; i < rank; ++i) array.lowerBounds.push_back(in_.I32());
            }
            array.elementType = ReadAdditionalInfo(ToBinaryType(in_.U8()));
            count = static_cast<size_t>(total);
        } else {
            count = static_cast<size_t>(in_.Count("array length"));
            array.lengths.push_back(static_cast<int32_t>(count));
            if (type == RecordType::ArraySinglePrimitive) {
                array.elementType.binaryType = BinaryType::Primitive;
                array.elementType.primitive = ToPrimitive(in_.U8());
            } else {
                array.elementType.binaryType =
                    type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        bool primitive = array.elementType.binaryType == BinaryType::Primitive;
        size_t perElement = primitive ? MinimumSize(array.elementType.primitive) : 1;
        // Dividing the bytes left avoids an overflow in count * perElement. With 100 bytes left,
        // up to 25 Int32 elements pass.
        if (count > in_.Remaining() / perElement) throw FormatError("array length out of range");
        Reserve(count);
        array.elements.resize(count);
        auto& stored = *ArrayOf(AddObject(id, std::move(array)));
        // Raw primitives cannot nest, so they are read on the spot without a frame. Other elements
        // are records, which may open frames of their own.
        if (primitive) {
            for (auto& element : stored.elements) element = ReadPrimitive(stored.elementType.primitive);
        } else {
            Push(&stored.elements, nullptr, &stored.elementType);
        }
        return id;
    }

    // Reads the next value of the innermost unfinished object.
    void FillTop() {
        Frame& frame = stack_.back();
        Values& slots = *frame.slots;
        // A frame is popped on the visit after its last slot was read, not together with it,
        // because that slot may have put a nested frame on top.
        if (frame.next >= slots.size()) {
            stack_.pop_back();
            return;
        }
        size_t index = frame.next;
        if (frame.info) {
            frame.next += 1;
            const ClassInfo* info = frame.info;
            // Raw bytes without a record code appear only where the layout declares the member
            // primitive. In a class without types, each member comes as a record.
            if (info->hasTypes && info->memberTypes[index].binaryType == BinaryType::Primitive) {
                slots[index] = ReadPrimitive(info->memberTypes[index].primitive);
            } else {
                ReadValueRecord(slots[index], false, 1);  // may push a nested frame
            }
            return;
        }
        // Advance before reading: a nested object pushes a frame and may move the stack.
        frame.next += 1;
        size_t filled = ReadValueRecord(slots[index], true, slots.size() - index);
        // One step was already taken above. A run of 4 nulls at index 3 makes next 4 and then 4 +
        // 3 = 7.
        if (filled > 1) stack_.back().next += filled - 1;  // a null run pushes nothing
    }

    // Every reference points at an object of the message, and the root is one of them.
    void Validate() {
        if (!graph().Find(graph().rootId)) throw FormatError("root object missing");
        for (const auto& [id, object] : graph().objects) {
            const Values* values = nullptr;
            if (auto* c = std::get_if<ClassObject>(&object)) values = &c->values;
            if (auto* a = ArrayOf(object)) values = &a->elements;
            if (!values) continue;
            for (const Value& v : *values) {
                if (v.IsReference() && !graph().objects.contains(v.reference)) {
                    throw FormatError("reference to unknown id " + std::to_string(v.reference));
                }
            }
        }
    }

    Cursor in_;
    // Value slots that may still be allocated; it only goes down.
    size_t budget_;
    ReadResult result_;
    // Class layouts by the id of the object that carried them in full. Later objects of the class
    // share the same ClassInfo.
    std::unordered_map<int32_t, std::shared_ptr<const ClassInfo>> classes_;
    std::vector<Frame> stack_;
};

}  // namespace

ReadResult Read(std::span<const uint8_t> bytes) {
    return Reader(bytes).Run();
}

}  // namespace Engine::Nrbf
