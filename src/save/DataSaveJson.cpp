/*
 * Converts a DataSave to and from an ordered JSON document, and parses JSON text into such a
 * document. ParseOrdered feeds parser events to OrderedBuilder, which tracks the open containers
 * on a stack and indexes the keys of large objects, so that looking for repeated keys does not
 * slow down with object size. ToJson writes the fields in a fixed order. FromJson accepts missing
 * fields and throws std::invalid_argument, with the path of the field, for values of the wrong
 * type or range.
 */
#include "save/DataSaveJson.hpp"

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Lumenrun::DataSaveJson {
namespace {

using Json = nlohmann::ordered_json;

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// An ordered object's entries, to append keys known to be new without the object's linear search
// for an existing one.
Json::object_t::Container& Entries(Json& object) {
    // The ordered object derives from its container, a vector of key and value pairs, so this
    // reference appends straight to it. Nothing checks for repeats here; the caller must know that
    // the key is new.
    return object.get_ref<Json::object_t&>();
}

// Holds the fields common to both record kinds; ToJson appends the specific ones after them.
Json TrackJson(const TrackSave& track) {
    Json j = Json::object();
    j["SongId"] = OptionalText(track.SongId);
    j["StarsCount"] = track.StarsCount;
    j["Score"] = track.Score;
    return j;
}

[[noreturn]] void Wrong(const std::string& where, const char* expected) {
    // The path makes the message precise, for example "save.UserTracks.user_0.BPM: expected an
    // integer".
    throw std::invalid_argument(where + ": expected " + expected);
}

// A null pointer means that the key is absent; a key holding JSON null gives a pointer to that
// null, and callers treat the two differently.
const Json* Field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

int64_t IntegerValue(const Json& v, const std::string& where, int64_t low, int64_t high) {
    if (!v.is_number_integer()) Wrong(where, "an integer");
    // Large unsigned values are tested before the signed read: 18446744073709551615 would
    // otherwise turn into -1 and pass the range check. The cast of high needs a limit that is not
    // negative.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(high))
        Wrong(where, "an integer in range");
    auto n = v.get<int64_t>();
    if (n < low || n > high) Wrong(where, "an integer in range");
    return n;
}

int64_t Integer(const Json& object, const char* key, const std::string& where, int64_t low, int64_t high) {
    const Json* v = Field(object, key);
    // An absent field reads as 0, but an explicit null is refused as no integer.
    return v ? IntegerValue(*v, where + "." + key, low, high) : 0;
}

int32_t Int32(const Json& object, const char* key, const std::string& where) {
    return static_cast<int32_t>(Integer(object, key, where, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()));
}

std::optional<std::string> OptionalText(const Json& object, const char* key, const std::string& where) {
    const Json* v = Field(object, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) Wrong(where + "." + key, "a string or null");
    return v->get<std::string>();
}

template <typename Track>
void ReadTrackBase(Track& track, const Json& j, const std::string& where) {
    // Checked before the fields are read, because looking up a key in a non-object finds nothing
    // and would pass for a record of defaults.
    if (!j.is_object()) Wrong(where, "an object");
    track.SongId = OptionalText(j, "SongId", where);
    track.StarsCount = Int32(j, "StarsCount", where);
    track.Score =
        Integer(j, "Score", where, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// Builds the document from parser events; each open object keeps an index of its keys.
class OrderedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Moves the document out, so it is called once, after parsing.
    Json Take() { return std::move(root_); }

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool v) { return Put(Json(v)); }
    bool number_integer(number_integer_t v) { return Put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return Put(Json(v)); }
    bool string(string_t& v) { return Put(Json(std::move(v))); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    // Keeps the key in the innermost frame until its value arrives in Store. Returning true from a
    // handler tells the parser to go on.
    bool key(string_t& k) {
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // A syntax error keeps its own exception type. Other parser errors, such as a number too
        // large for a double, become std::invalid_argument.
        if (const auto* e = dynamic_cast<const Json::parse_error*>(&ex)) throw *e;
        throw std::invalid_argument(ex.what());
    }

private:
    using Entries_t = Json::object_t::Container;

    // The keys of a large object: an open-addressed table of entry numbers (no allocation per key;
    // the keys themselves stay in the object's entries).
    class KeyIndex {
    public:
        // An empty table means that the index is not in use yet. Find must not be called then,
        // because its mask is computed from the table size.
        bool empty() const { return slots_.empty(); }
        std::optional<size_t> Find(const Entries_t& entries, const std::string& key) const {
            const uint32_t hash = Hash(key);
            const size_t mask = slots_.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& s = slots_[i];
                // A free slot ends the probe. One is always reached, because Update keeps at least
                // half of the table free.
                if (s.entry == 0) return std::nullopt;
                // The stored hash rules out most other keys before the strings are compared.
                if (s.hash == hash && entries[s.entry - 1].first == key) return s.entry - 1;
            }
        }
        // Indexes entries [indexed, entries.size()), growing the table to stay at most half full.
        void Update(const Entries_t& entries) {
            // With 17 entries the first table gets 64 slots; the 33rd entry needs 66, so the table
            // is rebuilt with 128.
            if (entries.size() * 2 > slots_.size()) {
                size_t capacity = 64;
                while (capacity < entries.size() * 2) capacity *= 2;
                slots_.assign(capacity, Slot{});
                // The new table starts empty, so the loop below has to place the earlier entries
                // again as well.
                indexed_ = 0;
            }
            for (; indexed_ < entries.size(); ++indexed_)
                Place(Hash(entries[indexed_].first), static_cast<uint32_t>(indexed_ + 1));
        }

    private:
        struct Slot {
            uint32_t hash = 0;
            uint32_t entry = 0;  // entry number + 1; 0: free
        };
        static uint32_t Hash(std::string_view key) {
            return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
        }
        // Takes the next free slot, wrapping round at the end by the mask. It does not look for an
        // equal key, so it is for new entries.
        void Place(uint32_t hash, uint32_t entry) {
            const size_t mask = slots_.size() - 1;
            size_t i = hash & mask;
            while (slots_[i].entry != 0) i = (i + 1) & mask;
            slots_[i] = {hash, entry};
        }
        std::vector<Slot> slots_;  // a power of two in size
        size_t indexed_ = 0;       // entries placed so far
    };

    struct Frame {
        // Points into the parent's container. It stays valid because the parent gets no new
        // entries while this child is open, so its storage does not move.
        Json* value;
        std::string key;  // of the next member, in an object
        KeyIndex index;   // in a large object
    };

    // Objects up to this many keys are searched; larger ones get an index.
    static constexpr size_t kSmallObject = 16;

    // Where the pending key already is in the object, if anywhere.
    static std::optional<size_t> Place(const Frame& frame, const Entries_t& entries) {
        // Without an index the object is still small, and a plain scan does.
        if (frame.index.empty()) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == frame.key) return i;
            return std::nullopt;
        }
        return frame.index.Find(entries, frame.key);
    }

    // Stores a value where it belongs; the stored value.
    Json* Store(Json value) {
        // With nothing open, the value is the document itself.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& parent = open_.back();
        if (parent.value->is_array()) {
            parent.value->push_back(std::move(value));
            return &parent.value->back();
        }
        auto& entries = Entries(*parent.value);
        // A repeated key keeps its first position and takes the last value: {"a":1,"b":2,"a":3}
        // ends as a 3, b 2. The index needs no change, since entry numbers stay the same.
        if (auto place = Place(parent, entries)) {
            entries[*place].second = std::move(value);
            return &entries[*place].second;
        }
        entries.emplace_back(std::move(parent.key), std::move(value));
        // The 17th entry creates the index and places all 17 keys; from then on each new entry is
        // added to it.
        if (!parent.index.empty() || entries.size() > kSmallObject) parent.index.Update(entries);
        return &entries.back().second;
    }
    bool Put(Json value) {
        Store(std::move(value));
        return true;
    }
    bool Open(Json container) {
        // Stored before the new frame is pushed, because Store puts values into the innermost open
        // container, which must still be the parent.
        Json* stored = Store(std::move(container));
        open_.push_back({stored, {}, {}});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Frame> open_;
};

}  // namespace

Json ParseOrdered(std::string_view text) {
    OrderedBuilder builder;
    // The returned flag is not needed: an error leaves through the exception thrown in
    // parse_error.
    Json::sax_parse(text.begin(), text.end(), &builder);
    return builder.Take();
}

Json ToJson(const DataSave& save) {
    Json j = Json::object();
    j["LastPlayedSongId"] = OptionalText(save.LastPlayedSongId);
    j["SkinIndex"] = save.SkinIndex;
    j["PurchasedSkins"] = save.PurchasedSkins;
    j["Orbs"] = save.Orbs;
    Json users = Json::object();
    for (const auto& [id, track] : save.UserTracks) {
        Json t = TrackJson(track);
        t["BPM"] = track.BPM;
        t["AudioFilePath"] = OptionalText(track.AudioFilePath);
        Entries(users).emplace_back(id, std::move(t));  // the map's keys are unique
    }
    j["UserTracks"] = std::move(users);
    if (save.ContentTracks) {
        Json content = Json::object();
        for (const auto& [id, track] : *save.ContentTracks) {
            Json t = TrackJson(track);
            t["IsOpened"] = track.IsOpened;
            t["FilePath"] = OptionalText(track.FilePath);
            Entries(content).emplace_back(id, std::move(t));
        }
        j["ContentTracks"] = std::move(content);
    } else {
        // Null stands for no map at all, {} for a map without records, and FromJson restores the
        // difference.
        j["ContentTracks"] = nullptr;
    }
    return j;
}

DataSave FromJson(const Json& j) {
    if (!j.is_object()) Wrong("save", "an object");
    DataSave save;
    save.LastPlayedSongId = OptionalText(j, "LastPlayedSongId", "save");
    save.SkinIndex = Int32(j, "SkinIndex", "save");
    save.Orbs = Int32(j, "Orbs", "save");
    if (const Json* skins = Field(j, "PurchasedSkins")) {
        // Null is refused here, unlike for the two track maps, where it counts as absent.
        if (!skins->is_array()) Wrong("save.PurchasedSkins", "an array");
        for (const Json& skin : *skins) {
            save.PurchasedSkins.push_back(static_cast<int32_t>(
                IntegerValue(skin, "save.PurchasedSkins", std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max())));
        }
    }
    if (const Json* users = Field(j, "UserTracks"); users && !users->is_null()) {
        if (!users->is_object()) Wrong("save.UserTracks", "an object");
        for (const auto& [id, value] : users->items()) {
            std::string where = "save.UserTracks." + id;
            UserTrackSave track;
            ReadTrackBase(track, value, where);
            track.BPM = Int32(value, "BPM", where);
            track.AudioFilePath = OptionalText(value, "AudioFilePath", where);
            // A document from ParseOrdered holds each key once, so Add meets no repeats.
            save.UserTracks.Add(id, std::move(track));
        }
    }
    if (const Json* content = Field(j, "ContentTracks"); content && !content->is_null()) {
        if (!content->is_object()) Wrong("save.ContentTracks", "an object or null");
        // Set before the loop so that an empty object still gives a present, empty map.
        save.ContentTracks.emplace();
        for (const auto& [id, value] : content->items()) {
            std::string where = "save.ContentTracks." + id;
            ContentTrackSave track;
            ReadTrackBase(track, value, where);
            if (const Json* opened = Field(value, "IsOpened")) {
                if (!opened->is_boolean()) Wrong(where + ".IsOpened", "a boolean");
                track.IsOpened = opened->get<bool>();
            }
            track.FilePath = OptionalText(value, "FilePath", where);
            save.ContentTracks->Add(id, std::move(track));
        }
    }
    return save;
}

}  // namespace Lumenrun::DataSaveJson
