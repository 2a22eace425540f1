/*
 * Checks how build settings travel from JSON text to the GameInitialManager and what the game sees
 * when that text is absent or wrong. InitialSettingData::FromJson is tested directly for defaults
 * and errors, while the Manager helper runs the same parsing inside the component, where failures
 * become an error state and log lines. Whole-document problems leave no settings at all, whereas a
 * single member of the wrong type costs only that member. Other tests cover the log switch,
 * reading in the first frame and the choice between the deployment file and the bundled asset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "services/GameInitialManager.hpp"
#include "support/Headless.hpp"

using Lumenrun::GameInitialManager;
using Lumenrun::InitialSettingData;

namespace {

// The engine comes first because it owns the object that the manager reference points to, and the
// reference is initialised from it.
struct Manager {
    TestSupport::HeadlessEngine engine;
    GameInitialManager& manager =
        engine->CreateGameObject("GameInitialManager").AddComponent<GameInitialManager>();

    // Sets the text and parses it at once, without waiting for a frame. An empty optional stands
    // for an asset that does not exist, which is different from an empty text.
    void Read(std::optional<std::string> json) {
        manager.SetSettingJson(std::move(json));
        manager.InitSettingDataFromJson();
    }
};

}  // namespace

TEST(BuildSettings, OnlyBannerSwitchedOffKeepsEveryOtherDefault) {
    // One present member is enough for a valid result; the absent texts become empty and the
    // absent switches stay on.
    const auto data = InitialSettingData::FromJson(R"({"is_banner_active": false})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->ironsrc_android_key, "");
    EXPECT_EQ(data->ironsrc_ios_key, "");
    EXPECT_EQ(data->appsflyer_dev_key, "");
    EXPECT_EQ(data->appsflyer_ios_itune_app_id, "");
    EXPECT_EQ(data->ios_team_developer_id, "");
    EXPECT_FALSE(data->is_banner_active);
    EXPECT_TRUE(data->is_intertitial_reward_active);
    EXPECT_TRUE(data->enable_appsflyer);
    EXPECT_TRUE(data->enable_log_analytics);
}

// The values differ from the defaults, so a field that was not copied would show up. The unread
// members include a nested object, which must not disturb parsing.
TEST(BuildSettings, EveryFieldIsReadAndUnknownMembersAreIgnored) {
    const auto data = InitialSettingData::FromJson(R"({
        "ironsrc_android_key": "a-key", "ironsrc_ios_key": "i-key", "is_banner_active": false,
        "is_intertitial_reward_active": false, "appsflyer_dev_key": "dev", "appsflyer_ios_itune_app_id": "id1",
        "enable_appsflyer": false, "enable_log_analytics": false, "ios_team_developer_id": "team",
        "store_url": "https://store.example/app", "content_pass_phrase": "other tools read this", "nested": {"x": [1, 2]}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->ironsrc_android_key, "a-key");
    EXPECT_EQ(data->ironsrc_ios_key, "i-key");
    EXPECT_FALSE(data->is_intertitial_reward_active);
    EXPECT_EQ(data->appsflyer_dev_key, "dev");
    EXPECT_EQ(data->appsflyer_ios_itune_app_id, "id1");
    EXPECT_FALSE(data->enable_appsflyer);
    EXPECT_FALSE(data->enable_log_analytics);
    EXPECT_EQ(data->ios_team_developer_id, "team");
    EXPECT_EQ(data->store_url, "https://store.example/app");
}

TEST(BuildSettings, MissingEmptyOrMalformedSettingsAreAnErrorConfig) {
    struct Case {
        std::optional<std::string> json;
        // Tells the quiet cases from the reported ones. No asset, blank text and a JSON null count
        // as nothing configured; valid JSON that is not an object, and text that cannot be parsed,
        // are logged as errors.
        bool logged;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"", false},
        {"  \n", false},
        {"null", false},
        {"[1, 2]", true},
        {"42", true},
        {R"({"ironsrc_android_key": "SECRET-KEY-1234)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.value_or("<no asset>"));
        Manager m;
        Engine::LogCapture log(true);
        m.Read(c.json);
        EXPECT_TRUE(m.manager.ErrorConfig());
        EXPECT_EQ(m.manager.InitSettingData(), nullptr);
        EXPECT_TRUE(m.manager.IsCanShowLog());
        // IsCanShowLog answers true without settings, yet ShowLog still writes no warning, so both
        // are checked.
        m.manager.ShowLog("hello");
        EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "GameInitialManager->"));
        EXPECT_EQ(log.Contains(Engine::LogLevel::Error, "Kel GameInitialManager Exception:"), c.logged);
        // The last case breaks off inside a key's value. A parse error that quoted its input would
        // copy that value into the log, so every line is searched.
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
    }
}

// Each expected value starts from the defaults and changes just the members whose type was right.
// In the first case the text "false" is not turned into a bool, so the banner keeps its default,
// while enable_appsflyer is still read as false.
TEST(BuildSettings, AMemberOfTheWrongTypeIsLoggedByNameAndTakesItsDefault) {
    InitialSettingData bannerText;
    bannerText.enable_appsflyer = false;
    InitialSettingData keysNotText;
    keysNotText.is_banner_active = false;
    InitialSettingData objectAndNumber;
    objectAndNumber.ironsrc_ios_key = "i";
    const struct {
        const char* json;
        InitialSettingData expected;
        std::vector<std::string> warnings;
    } cases[] = {
        {R"({"is_banner_active": "false", "enable_appsflyer": false})",
         bannerText,
         {"Build setting is_banner_active is not a bool; its default is used"}},
        {R"({"ironsrc_android_key": 12, "appsflyer_dev_key": ["SECRET-A"], "is_banner_active": false})",
         keysNotText,
         {"Build setting ironsrc_android_key is not a text; its default is used",
          "Build setting appsflyer_dev_key is not a text; its default is used"}},
        {R"({"appsflyer_dev_key": {"k": "SECRET-B"}, "enable_log_analytics": 0, "ironsrc_ios_key": "i"})",
         objectAndNumber,
         {"Build setting appsflyer_dev_key is not a text; its default is used",
          "Build setting enable_log_analytics is not a bool; its default is used"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Manager m;
        Engine::LogCapture log(true);
        m.Read(c.json);
        EXPECT_FALSE(m.manager.ErrorConfig());
        // Stops the test here on null, because the next line dereferences the pointer.
        ASSERT_NE(m.manager.InitSettingData(), nullptr);
        EXPECT_EQ(*m.manager.InitSettingData(), c.expected);
        // Compares the whole list, so an extra warning, a lost one or a changed order fails. The
        // number 0 is refused for a bool just as a text is.
        EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), c.warnings);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
        // Two of the wrong values hold a SECRET text inside an array or an object; warnings may
        // name the member but not show its value.
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
    }
}

TEST(BuildSettings, ShowLogFollowsTheLogSwitch) {
    {
        Manager m;
        Engine::LogCapture log(true);
        m.Read(R"({"enable_log_analytics": true})");
        EXPECT_FALSE(m.manager.ErrorConfig());
        EXPECT_TRUE(m.manager.IsCanShowLog());
        // ShowLog writes at warning level and puts "GameInitialManager->" in front of the text.
        m.manager.ShowLog("InitialService");
        EXPECT_EQ(log.Texts(Engine::LogLevel::Warning),
                  std::vector<std::string>{"GameInitialManager->InitialService"});
    }
    {
        Manager m;
        Engine::LogCapture log(true);
        m.Read(R"({"enable_log_analytics": false})");
        EXPECT_FALSE(m.manager.IsCanShowLog());
        m.manager.ShowLog("InitialService");
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    }
}

TEST(BuildSettings, ReadInTheFirstFrameAndReachableThroughTheInstance) {
    Manager m;
    m.manager.SetSettingJson(R"({"ironsrc_android_key": "k"})");
    // The instance is reachable as soon as the component is added, but its settings stay null
    // until the first frame, so callers must allow for null before then.
    EXPECT_EQ(GameInitialManager::Current(), &m.manager);
    EXPECT_EQ(m.manager.InitSettingData(), nullptr);
    m.engine.Step();
    ASSERT_NE(m.manager.InitSettingData(), nullptr);
    EXPECT_EQ(m.manager.InitSettingData()->ironsrc_android_key, "k");
}

TEST(BuildSettings, DeploymentFileOutsideTheRepositoryTakesPrecedence) {
    TestSupport::TempFolder dir;
    Engine::Resources resources(dir.Path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read. The variable is then unset so that the caller's environment cannot decide the
    // result.
    std::ofstream(dir / "BuildSetting.json") << R"({"appsflyer_dev_key": "from-assets"})";
    ::unsetenv("GLOWDASH_DEPLOYMENT_SETTINGS");
    EXPECT_EQ(GameInitialManager::DeploymentSettingJson(resources),
              R"({"appsflyer_dev_key": "from-assets"})");

    const auto deployed = dir / "deployed.json";
    std::ofstream(deployed) << R"({"appsflyer_dev_key": "from-deployment"})";
    ::setenv("GLOWDASH_DEPLOYMENT_SETTINGS", deployed.c_str(), 1);
    // Both files exist now, so this shows that the one named by the variable wins over the asset.
    // Unsetting it afterwards lets the shipped asset be read and keeps later tests unaffected.
    EXPECT_EQ(GameInitialManager::DeploymentSettingJson(resources),
              R"({"appsflyer_dev_key": "from-deployment"})");
    ::unsetenv("GLOWDASH_DEPLOYMENT_SETTINGS");

    // The shipped settings parse.
    const auto shipped =
        GameInitialManager::DeploymentSettingJson(Engine::Resources(Engine::Resources::DefaultRoot()));
    // The optional must hold a text before it is dereferenced on the next line.
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(InitialSettingData::FromJson(*shipped));
}

// A number past the double range is no valid settings: the documented error, not another kind
// (found by fuzzing; it used to escape as the JSON library's own exception).
TEST(BuildSettings, ANumberOutOfRangeIsTheDocumentedError) {
    // 1e999 lies beyond the largest double, about 1.8e308.
    EXPECT_THROW(Lumenrun::InitialSettingData::FromJson(R"({"is_banner_active": 1e999})"),
                 std::runtime_error);
    try {
        // Here the number sits in a member that no field reads, which shows that the range rule
        // covers the whole document and not just known settings.
        Lumenrun::InitialSettingData::FromJson(R"({"x": 1e999})");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Build settings are not valid JSON (a number out of range)");
    }
}
