/*
 * Checks how game settings are loaded from JSON assets through a reader function that turns an
 * asset path into text. Most tests pass a reader over an in-memory map, so each can state the
 * exact JSON it needs; the last one reads the assets in the source tree. They cover defaults for
 * missing fields, nested assets given by name or inline, errors that name the bad field, and the
 * consistency rules the shipped settings must meet.
 */
#include "core/SettingsAssets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace Lumenrun;
using Lumenrun::SettingsAssets::TextReader;

namespace {

// The map is moved into the returned function, which therefore owns its data and stays valid after
// this call ends. An unknown path gives nullopt, the reader's way of saying that the asset does
// not exist.
TextReader MapReader(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

// The built-in assets read straight from the source tree.
TextReader SourceAssets() {
    // Asset paths carry no extension, so "settings/GameSettings" is read from
    // settings/GameSettings.json below the source assets folder. A file that cannot be opened
    // counts as a missing asset.
    return [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(std::filesystem::path(GLOWDASH_SOURCE_ASSETS) / (path + ".json"));
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}

}  // namespace

TEST(SettingsAssets, MissingFieldsKeepFreshAssetValues) {
    // Only XSteps is present in the JSON. The other expectations pin the defaults a new settings
    // object starts with, so changing a default in the code must be matched here.
    auto settings =
        SettingsAssets::LoadGameSettings(MapReader({{"settings/GameSettings", R"({"XSteps": 7})"}}));
    EXPECT_EQ(settings->XSteps, 7);
    EXPECT_FLOAT_EQ(settings->MaxXAmplitude, 3.1f);
    EXPECT_FLOAT_EQ(settings->PlatformStep, 8.0f);
    EXPECT_EQ(settings->PathSaves, "/game_data_v3");
    EXPECT_EQ(settings->TargetFrameRate, 120);
    EXPECT_TRUE(settings->IsAdMobDebug);
    EXPECT_FLOAT_EQ(settings->PerfectLowpassOutSpeed, -5000.0f);
    // Nested assets that are not mentioned stay null instead of becoming empty objects, so callers
    // have to check for them.
    EXPECT_EQ(settings->Complexities, nullptr);
    EXPECT_EQ(settings->UI1, nullptr);
    EXPECT_TRUE(settings->JumpCurve.empty());
    EXPECT_TRUE(settings->DefaultLevelDifficult.empty());
}

TEST(SettingsAssets, NestedAssetsByNameOrInline) {
    // A string value such as "Scenes" names another asset, read from settings/Scenes, while an
    // object value is parsed in place. UI1 uses the first form and UI3 the second.
    auto settings = SettingsAssets::LoadGameSettings(MapReader({
        {"settings/GameSettings",
         R"({"UI1": "Scenes", "UI3": {"MenuScene": "M3"},
             "LevelDifficultByIndex": [[], ["HARD", 1]],
             "Complexities": {"Complexities": [{"Complexity": "HARD", "BatchSize": 9, "MaxStepChange": 2},
                                               {"Complexity": 1}]}})"},
        {"settings/Scenes", R"({"MenuScene": "M1", "GameScene": "G"})"},
    }));
    ASSERT_NE(settings->UI1, nullptr);
    EXPECT_EQ(settings->UI1->MenuScene, "M1");
    EXPECT_EQ(settings->UI1->GameScene, "G");
    // StartScene is missing from the named asset, so it stays empty without causing an error.
    EXPECT_EQ(settings->UI1->StartScene, "");
    ASSERT_NE(settings->UI3, nullptr);
    EXPECT_EQ(settings->UI3->MenuScene, "M3");
    ASSERT_NE(settings->Complexities, nullptr);
    ASSERT_NE(settings->Complexities->GetSettingsBy(Complexity::HARD), nullptr);
    EXPECT_EQ(settings->Complexities->GetSettingsBy(Complexity::HARD)->BatchSize, 9);
    EXPECT_EQ(settings->Complexities->GetSettingsBy(Complexity::HARD)->MaxStepChange, 2);
    // A complexity may be given by name or by number: ["HARD", 1] loads as HARD and NORMAL. The
    // empty first plan is kept, since dropping it would shift the index of each later plan.
    EXPECT_EQ(settings->LevelDifficultByIndex,
              (std::vector<std::vector<Complexity>>{{}, {Complexity::HARD, Complexity::NORMAL}}));
    ASSERT_NE(settings->Complexities->GetSettingsBy(Complexity::NORMAL), nullptr);
    // Unset settings fields keep their defaults.
    EXPECT_EQ(settings->Complexities->GetSettingsBy(Complexity::NORMAL)->PlatformScale.x, 1.0f);
}

TEST(SettingsAssets, BadAssetsFailNamingTheField) {
    // Pairs a faulty asset with a piece of text its error must contain. The cases cover wrong
    // types, a fraction for an integer, unknown names, missing nested assets, wrong array shapes
    // and broken JSON. The range cases use 5000000000, too large for a 32-bit integer, and 1e300,
    // too large for a float.
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"({"XSteps": "five"})", "GameSettings.XSteps"},
        {R"({"XSteps": 5.5})", "GameSettings.XSteps"},
        {R"({"XSteps": 5000000000})", "GameSettings.XSteps: out of range"},
        {R"({"MaxXAmplitude": 1e300})", "GameSettings.MaxXAmplitude: out of range"},
        {R"({"IsContentTool": 1})", "GameSettings.IsContentTool"},
        {R"({"DefaultLevelDifficult": ["EASY", "BRUTAL"]})", "GameSettings.DefaultLevelDifficult"},
        {R"({"LevelDifficultByIndex": ["EASY"]})", "GameSettings.LevelDifficultByIndex"},
        {R"({"LevelDifficultByIndex": [["EASY", "BRUTAL"]]})", "GameSettings.LevelDifficultByIndex"},
        {R"({"UI1": "Missing"})", "Settings asset not found: settings/Missing"},
        {R"({"Complexities": {"Complexities": [{"PlatformScale": [1, 2]}]}})",
         "ComplexitySettings.PlatformScale"},
        {R"({"JumpCurve": {"keys": [{"time": "x"}]}})", "AnimationCurve.keys.time"},
        {R"([1, 2])", "GameSettings: expected an object"},
        {R"({"XSteps": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            SettingsAssets::LoadGameSettings(MapReader({{"settings/GameSettings", c.json}}));
            // Reached only when loading did not throw. The failure is recorded without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const SettingsError& e) {
            // Looks for a fragment rather than the whole message, so the wording may change as
            // long as the field or asset is still named.
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // The root asset itself is required: with an empty reader the load fails instead of returning
    // plain defaults.
    EXPECT_THROW(SettingsAssets::LoadGameSettings(MapReader({})), SettingsError);
}

TEST(SettingsAssets, BuiltInSettingsAreComplete) {
    auto settings = SettingsAssets::LoadGameSettings(SourceAssets());
    ASSERT_NE(settings->Complexities, nullptr);
    // Each complexity needs its own entry, because GetSettingsBy returns null for one that is not
    // configured.
    for (Complexity c : {Complexity::EASY, Complexity::NORMAL, Complexity::HARD}) {
        const ComplexitySettings* s = settings->Complexities->GetSettingsBy(c);
        ASSERT_NE(s, nullptr) << ComplexityName(c);
        EXPECT_GT(s->PlatformScale.x, 0.0f);
        EXPECT_GE(s->BatchSize, 1);
        // These values are probabilities, so each must lie between 0 and 1 inclusive.
        for (float p : {s->MovePlatformChance, s->FakePlatformChance, s->CrossPlatformBatchChance,
                        s->MovePlatformBatchChance, s->FakePlatformBatchChance}) {
            EXPECT_GE(p, 0.0f);
            EXPECT_LE(p, 1.0f);
        }
    }
    EXPECT_FALSE(settings->DefaultLevelDifficult.empty());
    // Every plan names only configured complexities (the generator fails on any other).
    for (const auto& plan : settings->LevelDifficultByIndex) {
        // An empty plan passes this check, as there is nothing in it to look up.
        for (Complexity c : plan) EXPECT_NE(settings->Complexities->GetSettingsBy(c), nullptr);
    }
    ASSERT_NE(settings->UI1, nullptr);
    ASSERT_NE(settings->UI3, nullptr);
    EXPECT_FALSE(settings->UI1->GameScene.empty());

    // The hop: 0 at take-off and landing, highest in the middle, positive between.
    const auto& curve = settings->JumpCurve;
    // The curve is evaluated over a hop normalised to 0 to 1, and a value other than 0 at either
    // end would make the height jump at take-off or landing.
    EXPECT_NEAR(curve.Evaluate(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.0f, 1e-6f);
    const float top = curve.Evaluate(0.5f);
    // Samples the inside of the hop at 0.01 to 0.99. The two ends are left out because the height
    // there is 0 and would fail the strict comparison.
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        EXPECT_GT(curve.Evaluate(t), 0.0f) << t;
        // The small tolerance allows for float rounding near the middle, where samples come very
        // close to the top value.
        EXPECT_LE(curve.Evaluate(t), top + 1e-6f) << t;
    }
}
