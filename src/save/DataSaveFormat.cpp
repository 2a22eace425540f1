/*
 * Converts a DataSave to the bytes of an NRBF object graph and back. Encode lets GraphBuilder turn
 * the save into numbered objects that refer to each other by id, then hands the graph to the
 * writer; Decode reads the bytes into a graph and lets GraphDecoder check and copy it. The builder
 * imitates the internal layout of the platform's list and dictionary, including capacities and
 * bucket counts. The decoder looks members up by name and throws ContentError when a value has the
 * wrong kind.
 */
#include "save/DataSaveFormat.hpp"

#include <array>
#include <limits>
#include <string>
#include <unordered_set>

#include "platform/serialization/NrbfReader.hpp"
#include "platform/serialization/NrbfWriter.hpp"

namespace Lumenrun::DataSaveFormat {
namespace {

using namespace Engine::Nrbf;

constexpr const char* kGameLibrary = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kGameLibraryName = "Assembly-CSharp";
constexpr const char* kCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

constexpr const char* kDataSave = "Lumenrun.DataSave";
constexpr const char* kUserTrackSave = "Lumenrun.UserTrackSave";
constexpr const char* kContentTrackSave = "Lumenrun.ContentTrackSave";

// The prefixes end at the comma after the first type argument, so a list or dictionary is
// recognised whatever library version its full name carries.
const std::string kListPrefix = "System.Collections.Generic.List`1[[System.Int32,";
const std::string kDictionaryPrefix = "System.Collections.Generic.Dictionary`2[[System.String,";

// Gives a type argument in its own brackets, as in [System.String, mscorlib, Version=...]. The
// callers add the outer pair, which makes the double [[ that the prefixes above look for.
std::string Qualified(const std::string& type, const std::string& library) {
    return "[" + type + ", " + library + "]";
}

std::string StringArg() {
    return Qualified("System.String", kCoreLibrary);
}

std::string ListName() {
    return "System.Collections.Generic.List`1[" + Qualified("System.Int32", kCoreLibrary) + "]";
}
std::string DictionaryName(const std::string& valueClass) {
    return "System.Collections.Generic.Dictionary`2[" + StringArg() + "," +
           Qualified(valueClass, kGameLibrary) + "]";
}
std::string PairName(const std::string& valueClass) {
    return "System.Collections.Generic.KeyValuePair`2[" + StringArg() + "," +
           Qualified(valueClass, kGameLibrary) + "]";
}
std::string ComparerName() {
    return "System.Collections.Generic.GenericEqualityComparer`1[" + StringArg() + "]";
}

// The bucket counts the platform's dictionary grows through (its table of primes).
constexpr std::array<int32_t, 72> kPrimes = {
    3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

// Trial division up to the square root; the 64-bit divisor keeps d * d from overflowing for
// candidates in the int32 range.
bool IsPrime(int64_t n) {
    if (n < 2) return false;
    for (int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

int32_t PrimeAtLeast(int64_t n) {
    // The table ascends, so the first hit is the smallest: 0 gives 3, 7 gives 7 and 8 gives 11.
    for (int32_t p : kPrimes) {
        if (p >= n) return p;
    }
    // Past the table, n | 1 starts at the next odd number and steps over even ones. If the search
    // runs out, the int32 maximum is returned, which is itself prime.
    for (int64_t c = n | 1; c < std::numeric_limits<int32_t>::max(); c += 2) {
        if (IsPrime(c)) return static_cast<int32_t>(c);
    }
    return std::numeric_limits<int32_t>::max();
}

// Bucket count of a dictionary that had `count` entries added one by one: it starts at the
// first prime and, when full, grows to the first prime of at least twice its size.
int32_t HashSizeFor(size_t count) {
    // Zero buckets marks an empty dictionary; GraphDecoder::Dictionary returns an empty map for
    // that value without looking at pairs.
    if (count == 0) return 0;
    // For 4 entries the size goes from 3 to the first prime from 6 on, 7. For 8 entries it goes on
    // from 7 to the first prime from 14 on, 17.
    int64_t size = PrimeAtLeast(0);
    while (static_cast<size_t>(size) < count) size = PrimeAtLeast(2 * size);
    return static_cast<int32_t>(size);
}

// Capacity of a list that had `count` values added one by one.
int32_t ListCapacityFor(size_t count) {
    // Doubles from 4: 5 values give 8, and an empty list gives 0.
    size_t capacity = 0;
    while (capacity < count) capacity = capacity == 0 ? 4 : capacity * 2;
    return static_cast<int32_t>(capacity);
}

MemberType Primitive(PrimitiveType t) {
    return {BinaryType::Primitive, t, {}, 0};
}
MemberType StringType() {
    return {BinaryType::String, PrimitiveType::None, {}, 0};
}
MemberType SystemClass(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), 0};
}
MemberType GameClass(std::string name, int32_t library) {
    return {BinaryType::Class, PrimitiveType::None, std::move(name), library};
}

// Names and types are appended in step, and a ClassObject's values must follow the same order as
// the members given here. Callers pass library 0 for the platform's classes and kLibrary for the
// game's. The shared pointer lets many objects use one description.
std::shared_ptr<const ClassInfo> MakeClass(std::string name, int32_t library,
                                           const std::vector<std::pair<std::string, MemberType>>& members) {
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(name);
    info->libraryId = library;
    info->hasTypes = true;
    for (const auto& [member, type] : members) {
        info->memberNames.push_back(member);
        info->memberTypes.push_back(type);
    }
    return info;
}

// Builds the graph the game's own classes make: one comparer shared by both dictionaries, each
// record's SongId the same string as its key when they are equal, one empty string; a null text
// stays null.
class GraphBuilder {
public:
    // Usable once per builder: the finished graph is moved out, while the id counter and cached
    // references would still describe it.
    Graph Build(const DataSave& save) {
        graph_.libraries[kLibrary] = kGameLibrary;
        // Per record: the record, its pair, its key and its strings; plus the fixed objects.
        size_t records = save.UserTracks.size() + (save.ContentTracks ? save.ContentTracks->size() : 0);
        // A record whose SongId differs from its key can need a fifth object, so this is a
        // capacity estimate and not a limit.
        graph_.objects.reserve(4 * records + 16);
        // The root takes its id before its members are built and so becomes object 1. It is stored
        // last, with emplace instead of Add, because Add would give it a second id.
        int32_t root = NewId();
        graph_.rootId = root;
        auto info = MakeClass(kDataSave, kLibrary,
                              {{"LastPlayedSongId", StringType()},
                               {"SkinIndex", Primitive(PrimitiveType::Int32)},
                               {"PurchasedSkins", SystemClass(ListName())},
                               {"Orbs", Primitive(PrimitiveType::Int32)},
                               {"UserTracks", SystemClass(DictionaryName(kUserTrackSave))},
                               {"ContentTracks", SystemClass(DictionaryName(kContentTrackSave))}});
        ClassObject object{info, {}, false};
        // A braced list is evaluated left to right, so ids follow the member order. With a
        // LastPlayedSongId present, its text is object 2, the skin array 3 and the skin list 4.
        object.values = {
            OptionalString(save.LastPlayedSongId),
            Value::Int32(save.SkinIndex),
            List(save.PurchasedSkins),
            Value::Int32(save.Orbs),
            Dictionary(save.UserTracks, kUserTrackSave),
            save.ContentTracks ? Dictionary(*save.ContentTracks, kContentTrackSave) : Value::Null()};
        graph_.objects.emplace(root, std::move(object));
        return std::move(graph_);
    }

private:
    // A key of graph_.libraries, which is separate from graph_.objects, so the root object can
    // carry the number 1 as well.
    static constexpr int32_t kLibrary = 1;

    int32_t NewId() { return ++lastId_; }

    // Arguments are built before the call, so the objects that a new one refers to already have
    // lower ids. The root is the exception.
    Value Add(Object object) {
        int32_t id = NewId();
        graph_.objects.emplace(id, std::move(object));
        return Value::Ref(id);
    }

    // Empty texts share one object, made on first need. Other texts get a new object on each call,
    // even when equal; sharing a key's text with SongId is done by passing its reference along.
    Value String(const std::string& text) {
        if (text.empty()) {
            if (!emptyString_) emptyString_ = Add(StringObject{});
            return *emptyString_;
        }
        return Add(StringObject{text});
    }

    // Keeps null and empty apart: no value becomes a null reference, an empty text a reference to
    // the shared empty string.
    Value OptionalString(const std::optional<std::string>& text) {
        return text ? String(*text) : Value::Null();
    }

    Value List(const std::vector<int32_t>& values) {
        auto info = MakeClass(ListName(), 0,
                              {{"_items", {BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, 0}},
                               {"_size", Primitive(PrimitiveType::Int32)},
                               {"_version", Primitive(PrimitiveType::Int32)}});
        ArrayObject items;
        // The array has the list's capacity, not its count: 5 values make 8 elements, the last
        // three zero. _size tells a reader where the real values end.
        items.lengths = {ListCapacityFor(values.size())};
        items.elementType = Primitive(PrimitiveType::Int32);
        items.elements.assign(static_cast<size_t>(items.lengths[0]), Value::Int32(0));
        for (size_t i = 0; i < values.size(); ++i) items.elements[i] = Value::Int32(values[i]);
        Value itemsRef = Add(std::move(items));
        auto size = static_cast<int32_t>(values.size());
        // The count serves as both _size and _version, as in a list that was changed once per
        // added value.
        return Add(ClassObject{info, {itemsRef, Value::Int32(size), Value::Int32(size)}, false});
    }

    // Created while the first dictionary is built; the second dictionary receives the same
    // reference.
    Value Comparer() {
        if (!comparer_) {
            auto info = MakeClass(ComparerName(), 0, {});
            comparer_ = Add(ClassObject{info, {}, false});
        }
        return *comparer_;
    }

    template <typename Record>
    Value Dictionary(const OrderedMap<Record>& map, const char* valueClass) {
        std::vector<std::pair<std::string, MemberType>> members = {
            {"Version", Primitive(PrimitiveType::Int32)},
            {"Comparer", SystemClass(ComparerName())},
            {"HashSize", Primitive(PrimitiveType::Int32)}};
        // An empty dictionary has no KeyValuePairs member at all, so the class description depends
        // on the content. It must be completed before MakeClass copies it.
        if (!map.empty()) members.emplace_back("KeyValuePairs", SystemClass(PairName(valueClass) + "[]"));
        auto info = MakeClass(DictionaryName(valueClass), 0, members);
        auto count = static_cast<int32_t>(map.size());
        ClassObject dictionary{
            info, {Value::Int32(count), Comparer(), Value::Int32(HashSizeFor(map.size()))}, false};
        if (!map.empty()) {
            // One description is shared by all pairs of this dictionary.
            auto pairInfo = MakeClass(PairName(valueClass), 0,
                                      {{"key", StringType()}, {"value", GameClass(valueClass, kLibrary)}});
            ArrayObject pairs;
            pairs.lengths = {count};
            pairs.elementType = SystemClass(PairName(valueClass));
            for (const auto& [key, track] : map) {
                // The key's string is made first so that the record can point its SongId at the
                // same object.
                Value keyRef = String(key);
                Value trackRef = TrackValue(track, key, keyRef);
                // The pair is the one class object built here with its last flag true:
                // KeyValuePair is a value type on the platform, while the others are reference
                // types.
                pairs.elements.push_back(Add(ClassObject{pairInfo, {keyRef, trackRef}, true}));
            }
            // Appended last to match KeyValuePairs, the last member name added above.
            dictionary.values.push_back(Add(std::move(pairs)));
        }
        return Add(std::move(dictionary));
    }

    // Chosen by overload from the record type of the map. The record's own fields come before the
    // inherited SongId, StarsCount and Score, and the values below must keep that order.
    Value TrackValue(const UserTrackSave& track, const std::string& key, Value keyRef) {
        if (!userInfo_) {
            userInfo_ = MakeClass(kUserTrackSave, kLibrary,
                                  {{"BPM", Primitive(PrimitiveType::Int32)},
                                   {"AudioFilePath", StringType()},
                                   {"SongId", StringType()},
                                   {"StarsCount", Primitive(PrimitiveType::Int32)},
                                   {"Score", Primitive(PrimitiveType::Int64)}});
        }
        return Add(ClassObject{
            userInfo_,
            {Value::Int32(track.BPM), OptionalString(track.AudioFilePath), SongId(track, key, keyRef),
             Value::Int32(track.StarsCount), Value::Int64(track.Score)},
            false});
    }

    Value TrackValue(const ContentTrackSave& track, const std::string& key, Value keyRef) {
        // The description is built for the first catalogue record and reused by later ones; a save
        // without such records leaves it unset.
        if (!contentInfo_) {
            contentInfo_ = MakeClass(kContentTrackSave, kLibrary,
                                     {{"IsOpened", Primitive(PrimitiveType::Boolean)},
                                      {"FilePath", StringType()},
                                      {"SongId", StringType()},
                                      {"StarsCount", Primitive(PrimitiveType::Int32)},
                                      {"Score", Primitive(PrimitiveType::Int64)}});
        }
        return Add(ClassObject{
            contentInfo_,
            {Value::Bool(track.IsOpened), OptionalString(track.FilePath), SongId(track, key, keyRef),
             Value::Int32(track.StarsCount), Value::Int64(track.Score)},
            false});
    }

    Value SongId(const TrackSave& track, const std::string& key, Value keyRef) {
        // An absent SongId does not equal any key, not even an empty one, so it stays null instead
        // of picking up the key's reference.
        return track.SongId == key ? keyRef : OptionalString(track.SongId);
    }

    Graph graph_;
    // Incremented before use, so the first id is 1.
    int32_t lastId_ = 0;
    std::optional<Value> emptyString_;
    std::optional<Value> comparer_;
    std::shared_ptr<const ClassInfo> userInfo_;
    std::shared_ptr<const ClassInfo> contentInfo_;
};

// ---- reading ----

[[noreturn]] void Fail(const std::string& why) {
    // Being noreturn, it lets callers use a pointer or optional right after the check that calls
    // it.
    throw ContentError("not a save: " + why);
}

// Copies a parsed graph into a DataSave, checking kinds and ranges on the way. It holds a
// reference to the graph, which must outlive it.
class GraphDecoder {
public:
    explicit GraphDecoder(const Graph& graph) : graph_(graph) {}

    DataSave Decode() {
        const ClassObject* root = graph_.Root();
        if (!root || !IsGameClass(*root, kDataSave)) Fail("the root is not a Lumenrun.DataSave");
        DataSave save;
        save.LastPlayedSongId = OptionalString(root->Member("LastPlayedSongId"));
        save.SkinIndex = Int32(root->Member("SkinIndex"), 0);
        save.PurchasedSkins = List(root->Member("PurchasedSkins"));
        save.Orbs = Int32(root->Member("Orbs"), 0);
        // A missing or null map leaves UserTracks empty. For ContentTracks below it leaves the
        // optional unset, which differs from a present dictionary without entries: that one gives
        // a set but empty map.
        if (const Value* v = root->Member("UserTracks"); v && !v->IsNull()) {
            save.UserTracks = Dictionary<UserTrackSave>(*v, kUserTrackSave);
        }
        if (const Value* v = root->Member("ContentTracks"); v && !v->IsNull()) {
            save.ContentTracks = Dictionary<ContentTrackSave>(*v, kContentTrackSave);
        }
        return save;
    }

private:
    bool IsGameClass(const ClassObject& object, std::string_view name) const {
        if (object.info->name != name) return false;
        std::string_view library = graph_.LibraryOf(*object.info);
        // Compares the simple library name and ignores version, culture and key token: the text
        // before the first comma is kept, then trimmed of spaces. Without a comma, find returns
        // npos and the whole name is kept.
        library = library.substr(0, library.find(','));
        while (!library.empty() && library.back() == ' ') library.remove_suffix(1);
        while (!library.empty() && library.front() == ' ') library.remove_prefix(1);
        return library == kGameLibraryName;
    }

    std::optional<std::string> OptionalString(const Value* v) const {
        // A missing member and a null one both read as no value, while a reference to something
        // other than a string is an error.
        if (!v || v->IsNull()) return std::nullopt;
        const StringObject* s = graph_.StringAt(*v);
        if (!s) Fail("a text member holds something else");
        return s->text;
    }

    int64_t Integer(const Value* v, int64_t fallback, int64_t low, int64_t high) const {
        // The fallback covers a missing member; a present value that is no integer or lies outside
        // the range is refused.
        if (!v) return fallback;
        auto n = v->AsInteger();
        if (!n || *n < low || *n > high) Fail("a number member holds something else");
        return *n;
    }

    int32_t Int32(const Value* v, int32_t fallback) const {
        // The range check comes before the narrowing cast, so a stored 3000000000 raises an error
        // instead of wrapping to a negative number.
        return static_cast<int32_t>(
            Integer(v, fallback, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }

    int64_t Int64(const Value* v, int64_t fallback) const {
        return Integer(v, fallback, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    }

    bool Bool(const Value* v, bool fallback) const {
        if (!v) return fallback;
        // Asks for a real boolean; an integer 1 is not taken as true.
        if (v->kind != Value::Kind::Primitive || v->type != PrimitiveType::Boolean)
            Fail("a flag holds something else");
        return v->boolean;
    }

    // The text in what names the value in the error message, since the graph holds no path to it.
    const ClassObject& ClassOf(const Value& v, const char* what) const {
        const ClassObject* object = graph_.ClassAt(v);
        if (!object) Fail(std::string(what) + " is not an object");
        return *object;
    }

    std::vector<int32_t> List(const Value* v) const {
        if (!v || v->IsNull()) return {};
        const ClassObject& list = ClassOf(*v, "the skin list");
        if (!list.info->name.starts_with(kListPrefix)) Fail("the skin list is not a list of integers");
        int32_t size = Int32(list.Member("_size"), 0);
        const Value* itemsValue = list.Member("_items");
        const ArrayObject* items = itemsValue ? graph_.ArrayAt(*itemsValue) : nullptr;
        // A missing or null array counts as zero elements. The size check below then lets through
        // only size 0, so the copy loop does not touch the null pointer.
        size_t available = items ? items->elements.size() : 0;
        // The copy loop reads the integer field of the elements directly, which relies on this
        // check for a one-dimensional Int32 array.
        if (items && (items->lengths.size() != 1 || items->elementType.binaryType != BinaryType::Primitive ||
                      items->elementType.primitive != PrimitiveType::Int32)) {
            Fail("the skin list's items are not integers");
        }
        // The sign is tested first, because a negative size cast to size_t would become huge. A
        // size below the array length is normal: with _size 5 and 8 elements, the three spare ones
        // are dropped.
        if (size < 0 || static_cast<size_t>(size) > available) Fail("the skin list's size is out of range");
        std::vector<int32_t> values;
        values.reserve(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i) values.push_back(static_cast<int32_t>(items->elements[i].integer));
        return values;
    }

    template <typename Track>
    OrderedMap<Track> Dictionary(const Value& v, const char* valueClass) const {
        const ClassObject& dictionary = ClassOf(v, "a track map");
        // The prefix settles the dictionary and its string keys; the value class is checked record
        // by record below.
        if (!dictionary.info->name.starts_with(kDictionaryPrefix)) Fail("a track map is not a dictionary");
        const Value* hashSize = dictionary.Member("HashSize");
        // Unlike other members, HashSize has no default, because its value decides whether the
        // pairs count at all.
        if (!hashSize) Fail("a track map has no HashSize");
        OrderedMap<Track> map;
        // The platform's dictionary drops its pairs when it has no buckets.
        if (Int32(hashSize, 0) == 0) return map;
        const Value* pairsValue = dictionary.Member("KeyValuePairs");
        if (!pairsValue || pairsValue->IsNull()) return map;
        const ArrayObject* pairs = graph_.ArrayAt(*pairsValue);
        if (!pairs) Fail("a track map's pairs are not an array");
        // A key may come without a record (nothing is kept for it) but still only once: the map
        // itself finds repeated keys of records, this set those without.
        std::unordered_set<std::string> keysWithoutRecord;
        map.Reserve(pairs->elements.size());
        for (const Value& element : pairs->elements) {
            const ClassObject& pair = ClassOf(element, "a track map's pair");
            auto key = OptionalString(pair.Member("key"));
            if (!key) Fail("a track map has a null key");
            const Value* trackValue = pair.Member("value");
            if (!trackValue || trackValue->IsNull()) {
                // Catches a bare key that follows either a record or another bare key; insert
                // reports false when the set already held it.
                if (map.Contains(*key) || !keysWithoutRecord.insert(*key).second)
                    Fail("a track map has a duplicate key");
                continue;  // a key without a record: nothing to keep
            }
            const ClassObject& record = ClassOf(*trackValue, "a track record");
            if (!IsGameClass(record, valueClass)) Fail(std::string("a track record is not a ") + valueClass);
            // The opposite order, a bare key first and its record later, is caught by the set. Two
            // records with one key are caught by Add, which returns false.
            if (keysWithoutRecord.contains(*key) || !map.Add(*key, ReadTrack<Track>(record)))
                Fail("a track map has a duplicate key");
        }
        return map;
    }

    // Missing members give 0, false or no text. SongId is taken as stored and not compared with
    // the map key.
    template <typename Track>
    Track ReadTrack(const ClassObject& record) const {
        Track track;
        track.SongId = OptionalString(record.Member("SongId"));
        track.StarsCount = Int32(record.Member("StarsCount"), 0);
        track.Score = Int64(record.Member("Score"), 0);
        // The branch is chosen at compile time, since each record type lacks the other's fields
        // and an ordinary if would not compile.
        if constexpr (std::is_same_v<Track, UserTrackSave>) {
            track.BPM = Int32(record.Member("BPM"), 0);
            track.AudioFilePath = OptionalString(record.Member("AudioFilePath"));
        } else {
            track.IsOpened = Bool(record.Member("IsOpened"), false);
            track.FilePath = OptionalString(record.Member("FilePath"));
        }
        return track;
    }

    const Graph& graph_;
};

}  // namespace

std::vector<uint8_t> Encode(const DataSave& save) {
    // The builder is a temporary, which suits its single use.
    return Engine::Nrbf::Write(GraphBuilder().Build(save));
}

DataSave Decode(std::span<const uint8_t> bytes) {
    // The result is kept in a local so that the graph lives as long as the decoder that refers to
    // it.
    ReadResult read = Engine::Nrbf::Read(bytes);
    return GraphDecoder(read.graph).Decode();
}

}  // namespace Lumenrun::DataSaveFormat
