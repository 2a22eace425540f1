/*
 * Turns JSON settings into skin packs, level backgrounds and cover lists. Each public loader goes
 * through LoadAsset, which parses the named text and hands the result to the Read overload for
 * that type. Absent scalar keys keep the value already in the target, while a value of the wrong
 * kind throws SettingsError with the dotted path of the field. Lists are built in a local vector
 * and moved into the target only once every entry has been read, so a bad entry leaves the old
 * list in place.
 */
#include "core/CatalogueAssets.hpp"

#include <limits>

namespace Lumenrun::SettingsAssets {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const char* what) {
    throw SettingsError(where + ": " + what);
}

// Returns null only for an absent key. A key holding JSON null is still found, so the callers'
// type checks reject it. The pointer refers into j and must not outlive it.
const json* Find(const json& j, const std::string& asset, const char* key) {
    if (!j.is_object()) Fail(asset, "expected an object");
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void GetText(const json& j, const std::string& asset, const char* key, std::string& out) {
    if (const json* v = Find(j, asset, key)) {
        if (!v->is_string()) Fail(asset + "." + key, "expected a text");
        out = v->get<std::string>();
    }
}

void GetInt(const json& j, const std::string& asset, const char* key, int32_t& out) {
    if (const json* v = Find(j, asset, key)) {
        // The unsigned case is compared as uint64_t first, because a value above the int64_t range
        // would wrap if read as signed. 2147483648 fails here, and so does 3.0, which JSON parsing
        // stores as a float.
        bool fits = v->is_number_integer() &&
                    (v->is_number_unsigned() ? v->get<uint64_t>() <= std::numeric_limits<int32_t>::max()
                                             : v->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                   v->get<int64_t>() <= std::numeric_limits<int32_t>::max());
        if (!fits) Fail(asset + "." + key, "expected a 32-bit whole number");
        out = static_cast<int32_t>(v->get<int64_t>());
    }
}

const json* GetList(const json& j, const std::string& asset, const char* key) {
    const json* v = Find(j, asset, key);
    if (v && !v->is_array()) Fail(asset + "." + key, "expected a list");
    return v;
}

// The asset starts from its default member values, which is what absent keys fall back to. If
// parsing or Read throws, the half-filled object is released and the caller gets no asset.
template <typename Asset>
std::shared_ptr<Asset> LoadAsset(const TextReader& read, const std::string& name) {
    auto asset = std::make_shared<Asset>();
    Read(LoadJson(read, name), *asset);
    return asset;
}

}  // namespace

void Read(const json& j, Price& out) {
    if (const json* type = Find(j, "Price", "PriceType")) {
        std::optional<Price::Type> parsed;
        if (type->is_string()) parsed = Price::TypeFromName(type->get<std::string>());
        // The range is checked before the cast, so no number outside 0 to 2 becomes a Price::Type.
        if (type->is_number_integer() && type->get<int64_t>() >= 0 && type->get<int64_t>() <= 2) {
            parsed = static_cast<Price::Type>(type->get<int64_t>());
        }
        if (!parsed) Fail("Price.PriceType", "expected SCORE, ORBS or ADS");
        out.PriceType = *parsed;
    }
    GetInt(j, "Price", "Value", out.Value);
}

void Read(const json& j, SkinPack& out) {
    // Without a "skins" key this stays empty and still replaces the target's list.
    std::vector<Skin> skins;
    if (const json* list = GetList(j, "SkinPack", "skins")) {
        for (const json& e : *list) {
            Skin skin;
            GetText(e, "SkinPack.skins", "Name", skin.Name);
            GetText(e, "SkinPack.skins", "Icon", skin.Icon);
            GetText(e, "SkinPack.skins", "Prefab", skin.Prefab);
            if (const json* price = Find(e, "SkinPack.skins", "Price")) Read(*price, skin.Price);
            skins.push_back(std::move(skin));
        }
    }
    out.skins = std::move(skins);
}

void Read(const json& j, BackgroundSettings& out) {
    std::vector<LevelBackground> backgrounds;
    if (const json* list = GetList(j, "BackgroundSettings", "Backgrounds")) {
        for (const json& e : *list) {
            LevelBackground b;
            GetInt(e, "BackgroundSettings.Backgrounds", "LevelIndex", b.LevelIndex);
            if (const json* v = Find(e, "BackgroundSettings.Backgrounds", "Background")) {
                std::optional<BackgroundType> type;
                if (v->is_string()) type = ParseBackgroundType(v->get<std::string>());
                // The number goes through its decimal text, so the parser does the range check: 3
                // becomes "3" and gives WALLS, while 7 or -1 matches nothing and fails below.
                if (v->is_number_integer()) type = ParseBackgroundType(v->dump());
                if (!type) Fail("BackgroundSettings.Backgrounds.Background", "expected a background type");
                b.Background = *type;
            }
            backgrounds.push_back(b);
        }
    }
    out.Backgrounds = std::move(backgrounds);
}

void Read(const json& j, ContentCavers& out) {
    GetText(j, "ContentCavers", "CoverUserTrack", out.CoverUserTrack);
    // Unlike the skins and backgrounds, an absent list here keeps the covers already in out; an
    // empty list clears them.
    if (const json* list = GetList(j, "ContentCavers", "CoverSpritesList")) {
        std::vector<std::string> covers;
        for (const json& e : *list) {
            if (!e.is_string()) Fail("ContentCavers.CoverSpritesList", "expected sprite paths");
            covers.push_back(e.get<std::string>());
        }
        out.CoverSpritesList = std::move(covers);
    }
}

std::shared_ptr<SkinPack> LoadSkinPack(const TextReader& read, const std::string& name) {
    return LoadAsset<SkinPack>(read, name);
}

std::shared_ptr<BackgroundSettings> LoadBackgroundSettings(const TextReader& read, const std::string& name) {
    return LoadAsset<BackgroundSettings>(read, name);
}

std::shared_ptr<ContentCavers> LoadContentCavers(const TextReader& read, const std::string& name) {
    return LoadAsset<ContentCavers>(read, name);
}

}  // namespace Lumenrun::SettingsAssets
