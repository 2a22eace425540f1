#include "save/DataSaveJson.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace Lumenrun::DataSaveJson {
namespace {

using Json = nlohmann::ordered_json;

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json TrackJson(const TrackSave& track) {
    Json j = Json::object();
    j["SongId"] = OptionalText(track.SongId);
    j["StarsCount"] = track.StarsCount;
    j["Score"] = track.Score;
    return j;
}

[[noreturn]] void Wrong(const std::string& where, const char* expected) {
    throw std::invalid_argument(where + ": expected " + expected);
}

const Json* Field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

int64_t IntegerValue(const Json& v, const std::string& where, int64_t low, int64_t high) {
    if (!v.is_number_integer()) Wrong(where, "an integer");
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(high))
        Wrong(where, "an integer in range");
    auto n = v.get<int64_t>();
    if (n < low || n > high) Wrong(where, "an integer in range");
    return n;
}

int64_t Integer(const Json& object, const char* key, const std::string& where, int64_t low, int64_t high) {
    const Json* v = Field(object, key);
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
    if (!j.is_object()) Wrong(where, "an object");
    track.SongId = OptionalText(j, "SongId", where);
    track.StarsCount = Int32(j, "StarsCount", where);
    track.Score =
        Integer(j, "Score", where, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

}  // namespace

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
        users[id] = std::move(t);
    }
    j["UserTracks"] = std::move(users);
    if (save.ContentTracks) {
        Json content = Json::object();
        for (const auto& [id, track] : *save.ContentTracks) {
            Json t = TrackJson(track);
            t["IsOpened"] = track.IsOpened;
            t["FilePath"] = OptionalText(track.FilePath);
            content[id] = std::move(t);
        }
        j["ContentTracks"] = std::move(content);
    } else {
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
            save.UserTracks.Add(id, std::move(track));
        }
    }
    if (const Json* content = Field(j, "ContentTracks"); content && !content->is_null()) {
        if (!content->is_object()) Wrong("save.ContentTracks", "an object or null");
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
