/*
 * Builds settings objects from JSON text fetched through a caller's reader. A Load function gets
 * the parsed document from LoadJson, then a Read overload copies its fields into a fresh object
 * with the help of Fields. An absent key keeps the value the object already has, while a present
 * value of the wrong type or range throws SettingsError. Fields are written one by one, so a Read
 * that throws leaves the earlier ones changed; the Load functions then return nothing, as their
 * object is dropped.
 */
#include "core/SettingsAssets.hpp"

#include <cmath>

#include <limits>
#include "core/CatalogueAssets.hpp"

namespace Lumenrun::SettingsAssets {

using nlohmann::json;

namespace {

// Reads fields of one asset object, naming the asset and the field in every error.
class Fields {
public:
    // Keeps a reference to the JSON, which must outlive this object; the asset name serves only as
    // the prefix of error messages.
    Fields(const json& j, std::string asset) : j_(j), asset_(std::move(asset)) {
        // Find on a non-object would report each key as absent, and a list or number would then
        // silently pass as an asset with nothing but defaults.
        if (!j_.is_object()) Fail("", "expected an object");
    }

    // Null means the key is absent. A JSON null counts as present, so the plain Get overloads
    // refuse it as the wrong type.
    const json* Find(const char* key) const {
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    // Builds "ScenesMap.GameScene: expected a text", or "ScenesMap: expected an object" when the
    // key is empty.
    [[noreturn]] void Fail(std::string_view key, std::string_view what) const {
        std::string message = asset_;
        if (!key.empty()) {
            message += '.';
            message += key;
        }
        message += ": ";
        message += what;
        throw SettingsError(message);
    }

    void Get(const char* key, float& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) Fail(key, "expected a number");
        const double d = v->get<double>();
        // The range is checked as a double, before narrowing: 1e39 is a finite double but does not
        // fit in a float.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(key, "out of range");
        out = static_cast<float>(d);
    }

    void Get(const char* key, int32_t& out) const {
        const json* v = Find(key);
        if (!v) return;
        // The test is on the JSON number's kind, not its value: 3.0 is parsed as floating point
        // and refused.
        if (!v->is_number_integer()) Fail(key, "expected a whole number");
        // The parser holds non-negative whole numbers as unsigned. They are compared as uint64_t
        // because a value above the int64_t maximum would turn negative if read as signed and slip
        // past the upper limit; 3000000000 is refused here, above 2147483647.
        if (v->is_number_unsigned()) {
            const auto u = v->get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) Fail(key, "out of range");
            out = static_cast<int32_t>(u);
            return;
        }
        const auto i = v->get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
            Fail(key, "out of range");
        }
        out = static_cast<int32_t>(i);
    }

    void Get(const char* key, bool& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_boolean()) Fail(key, "expected true or false");
        out = v->get<bool>();
    }

    void Get(const char* key, std::string& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_string()) Fail(key, "expected a text");
        out = v->get<std::string>();
    }

    void Get(const char* key, Engine::Vector3& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 3) Fail(key, "expected an array of three numbers");
        // Collected aside, so that a bad third component does not leave the vector half changed.
        float c[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const json& e = (*v)[i];
            if (!e.is_number()) Fail(key, "expected an array of three numbers");
            const double d = e.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                Fail(key, "out of range");
            c[i] = static_cast<float>(d);
        }
        out = {c[0], c[1], c[2]};
    }

    // Whole numbers are written out as digits and go through the same ParseComplexity as names, so
    // one parser decides what is accepted. Any other JSON kind leaves `c` empty and fails below.
    Complexity ToComplexity(const char* key, const json& v) const {
        std::optional<Complexity> c;
        if (v.is_string()) {
            c = ParseComplexity(v.get<std::string>());
        } else if (v.is_number_integer() && !v.is_number_unsigned()) {
            c = ParseComplexity(std::to_string(v.get<int64_t>()));
        } else if (v.is_number_unsigned()) {
            c = ParseComplexity(std::to_string(v.get<uint64_t>()));
        }
        if (!c) Fail(key, "expected EASY, NORMAL or HARD");
        return *c;
    }

    void Get(const char* key, Complexity& out) const {
        if (const json* v = Find(key)) out = ToComplexity(key, *v);
    }

    void Get(const char* key, std::vector<Complexity>& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) Fail(key, "expected a list of complexities");
        // A present list replaces the old one instead of adding to it, and an empty list clears
        // it. The swap comes last, so a bad element leaves `out` as it was.
        std::vector<Complexity> list;
        list.reserve(v->size());
        for (const json& e : *v) list.push_back(ToComplexity(key, e));
        out = std::move(list);
    }

    void Get(const char* key, std::vector<std::vector<Complexity>>& out) const {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) Fail(key, "expected a list of complexity lists");
        std::vector<std::vector<Complexity>> lists;
        lists.reserve(v->size());
        for (const json& plan : *v) {
            if (!plan.is_array()) Fail(key, "expected a list of complexity lists");
            // [["EASY", "HARD"], ["NORMAL"]] becomes two lists of two and one entries. The
            // reference stays valid because `lists` does not grow until this inner list is filled.
            std::vector<Complexity>& list = lists.emplace_back();
            list.reserve(plan.size());
            for (const json& e : plan) list.push_back(ToComplexity(key, e));
        }
        out = std::move(lists);
    }

    // A nested asset: its name under "settings/", or its object inline; null means none.
    template <typename Asset, typename Loader>
    void GetAsset(const char* key, std::shared_ptr<Asset>& out, Loader load) const {
        // Absent and null differ here: an absent key keeps the pointer already in `out`, null
        // clears it.
        const json* v = Find(key);
        if (!v) return;
        if (v->is_null()) {
            out = nullptr;
        } else if (v->is_string()) {
            // A name is handed to the loader, which reads a separate document; errors inside it
            // carry that asset's own type name, not this key.
            out = load(v->get<std::string>());
        } else if (v->is_object()) {
            // An inline object starts from the type's defaults, not from the asset `out` held
            // before. It does not use the loader, so the type needs a Read overload that works
            // without a TextReader.
            auto asset = std::make_shared<Asset>();
            Read(*v, *asset);
            out = std::move(asset);
        } else {
            Fail(key, "expected an asset name or object");
        }
    }

private:
    const json& j_;
    std::string asset_;
};

}  // namespace

void Read(const json& j, ScenesMap& out) {
    Fields f(j, "ScenesMap");
    f.Get("StartScene", out.StartScene);
    f.Get("MenuScene", out.MenuScene);
    f.Get("SkinSkopScene", out.SkinSkopScene);
    f.Get("GameScene", out.GameScene);
    f.Get("ContentToolScene", out.ContentToolScene);
}

void Read(const json& j, ComplexitySettings& out) {
    Fields f(j, "ComplexitySettings");
    f.Get("Complexity", out.Complexity);
    f.Get("PlatformScale", out.PlatformScale);
    f.Get("LongDarkChance", out.LongDarkChance);
    f.Get("MovePlatformChance", out.MovePlatformChance);
    f.Get("FakePlatformChance", out.FakePlatformChance);
    f.Get("BatchSize", out.BatchSize);
    f.Get("CrossPlatformBatchChance", out.CrossPlatformBatchChance);
    f.Get("LongDarkPlatformBatchChance", out.LongDarkPlatformBatchChance);
    f.Get("MovePlatformBatchChance", out.MovePlatformBatchChance);
    f.Get("FakePlatformBatchChance", out.FakePlatformBatchChance);
    f.Get("MaxStepChange", out.MaxStepChange);
}

void Read(const json& j, ComplexityConfig& out) {
    Fields f(j, "ComplexityConfig");
    // Fetched raw, since each element is an object with its own Read overload.
    const json* list = f.Find("Complexities");
    if (!list) return;
    if (!list->is_array()) f.Fail("Complexities", "expected a list");
    std::vector<ComplexitySettings> settings;
    settings.reserve(list->size());
    for (const json& e : *list) {
        // A fresh entry for each element, so a field left out takes its default and not the
        // previous entry's value.
        ComplexitySettings s;
        Read(e, s);
        settings.push_back(s);
    }
    out.Complexities = std::move(settings);
}

void Read(const json& j, Engine::AnimationCurve& out) {
    Fields f(j, "AnimationCurve");
    const json* keys = f.Find("keys");
    // Without "keys" the curve stays as it was; an empty list replaces it with a curve built from
    // no keyframes.
    if (!keys) return;
    if (!keys->is_array()) f.Fail("keys", "expected a list of keyframes");
    std::vector<Engine::Keyframe> frames;
    frames.reserve(keys->size());
    for (const json& k : *keys) {
        // The dotted name makes a bad key read as "AnimationCurve.keys.time: expected a number";
        // the keyframe's position in the list is not given.
        Fields kf(k, "AnimationCurve.keys");
        Engine::Keyframe key;
        kf.Get("time", key.time);
        kf.Get("value", key.value);
        kf.Get("inTangent", key.inTangent);
        kf.Get("outTangent", key.outTangent);
        frames.push_back(key);
    }
    out = Engine::AnimationCurve(std::move(frames));
}

void Read(const json& j, GameSettings& out, const TextReader& read) {
    Fields f(j, "GameSettings");
    // These capture `read` by reference and are used only during this call. Through them a nested
    // asset given by name comes from the same reader and folder as the top-level one.
    auto scenes = [&](const std::string& name) { return LoadScenesMap(read, name); };
    auto complexities = [&](const std::string& name) { return LoadComplexityConfig(read, name); };
    auto skins = [&](const std::string& name) { return LoadSkinPack(read, name); };

    f.Get("RewardBallCount", out.RewardBallCount);
    f.Get("IsDebugContent", out.IsDebugContent);
    f.Get("IsContentTool", out.IsContentTool);
    f.Get("ContentCsvAsset", out.ContentCsvAsset);
    f.GetAsset("SkinPack", out.SkinPack, skins);
    f.GetAsset("UI1", out.UI1, scenes);
    f.GetAsset("UI3", out.UI3, scenes);
    f.Get("MaxXAmplitude", out.MaxXAmplitude);
    f.Get("XSteps", out.XSteps);
    f.Get("TubeFlyHeight", out.TubeFlyHeight);
    // The curve is held by value, so GetAsset does not fit: null stands for a default curve, and
    // an asset name is refused because Read expects an object.
    if (const json* curve = f.Find("JumpCurve")) {
        if (curve->is_null()) {
            out.JumpCurve = Engine::AnimationCurve();
        } else {
            Read(*curve, out.JumpCurve);
        }
    }
    f.Get("PlatformSize", out.PlatformSize);
    f.Get("PlatformAmplitude", out.PlatformAmplitude);
    f.Get("AppearPlatformStep", out.AppearPlatformStep);
    f.Get("PlatformStep", out.PlatformStep);
    f.Get("OrbsChance", out.OrbsChance);
    f.GetAsset("Complexities", out.Complexities, complexities);
    f.Get("DefaultLevelDifficult", out.DefaultLevelDifficult);
    f.Get("LevelDifficultByIndex", out.LevelDifficultByIndex);
    f.Get("VisibilityDepthForward", out.VisibilityDepthForward);
    f.Get("VisibilityDepthBack", out.VisibilityDepthBack);
    f.Get("PerfectFadeInSpeed", out.PerfectFadeInSpeed);
    f.Get("PerfectFadeOutSpeed", out.PerfectFadeOutSpeed);
    f.Get("MultiplierStep", out.MultiplierStep);
    f.Get("PerfectLineMaxVolume", out.PerfectLineMaxVolume);
    f.Get("PerfectStarPercentCondition", out.PerfectStarPercentCondition);
    f.Get("PerfectLowpassMin", out.PerfectLowpassMin);
    f.Get("PerfectLowpassMax", out.PerfectLowpassMax);
    f.Get("PerfectLowpassInSpeed", out.PerfectLowpassInSpeed);
    f.Get("PerfectLowpassOutSpeed", out.PerfectLowpassOutSpeed);
    f.Get("StarScore", out.StarScore);
    f.Get("BallScore", out.BallScore);
    f.Get("PathSaves", out.PathSaves);
    f.Get("FilebrowserTopDir", out.FilebrowserTopDir);
    f.Get("TargetFrameRate", out.TargetFrameRate);
    f.Get("VolumeBell", out.VolumeBell);
    f.Get("IsForceEnglish", out.IsForceEnglish);
    f.Get("URLPrivacyPolicy", out.URLPrivacyPolicy);
    f.Get("IsAdMobDebug", out.IsAdMobDebug);
}

json LoadJson(const TextReader& read, const std::string& name) {
    const std::string path = kFolder + name;
    // A reader that tests false is not called and counts as finding nothing, so it ends in the
    // same error as a missing asset.
    std::optional<std::string> text = read ? read(path) : std::nullopt;
    if (!text) throw SettingsError("Settings asset not found: " + path);
    // With exceptions off, bad text yields a discarded value, which lets the caller see a
    // SettingsError with the path instead of the JSON library's own exception.
    json j = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) throw SettingsError("Settings asset is not valid JSON: " + path);
    return j;
}

std::shared_ptr<ScenesMap> LoadScenesMap(const TextReader& read, const std::string& name) {
    auto asset = std::make_shared<ScenesMap>();
    // The temporary document lives until Read returns, which is as long as Fields refers to it.
    Read(LoadJson(read, name), *asset);
    return asset;
}

std::shared_ptr<ComplexityConfig> LoadComplexityConfig(const TextReader& read, const std::string& name) {
    auto asset = std::make_shared<ComplexityConfig>();
    Read(LoadJson(read, name), *asset);
    return asset;
}

std::shared_ptr<GameSettings> LoadGameSettings(const TextReader& read, const std::string& name) {
    auto asset = std::make_shared<GameSettings>();
    // The reader is passed on as well, because this asset may name others that have to be loaded;
    // a failure in one of those fails the whole load.
    Read(LoadJson(read, name), *asset, read);
    return asset;
}

}  // namespace Lumenrun::SettingsAssets
