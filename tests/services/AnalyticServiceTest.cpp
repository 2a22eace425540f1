/*
 * Checks how AnalyticService sends one event to up to three destinations: engine analytics,
 * Firebase and the attribution SDK. The module passed with the event selects the destinations,
 * each destination gets the values in its own form, and one that is not ready is skipped. Router
 * prepares a harness in which all three accept events, and the tests read back what the harness
 * recorded. The last tests cover AppsFlyerService, which starts the attribution SDK and marks it
 * ready for the router.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/Log.hpp"
#include "services/AnalyticService.hpp"
#include "services/AppsFlyerService.hpp"
#include "services/FirebaseManager.hpp"
#include "services/GameInitialManager.hpp"
#include "services/ServicesHarness.hpp"

using namespace Kelmora::Utils;
using Engine::Sdk::EventParams;
using TestSupport::ServicesHarness;

namespace {

// The router with Firebase ready and the attribution SDK started.
struct Router {
    // Comes first because the object and its components are created from its engine and SDKs.
    ServicesHarness h;
    Engine::GameObject& object = h.engine->CreateGameObject("Services");
    FirebaseManager& firebase = object.AddComponent<FirebaseManager>(h.sdks->Firebase());
    AnalyticService& service =
        object.AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution());

    Router() {
        firebase.enableFirebaseRemoteConfig = false;
        firebase.Init();
        // Firebase becomes ready over later frames, not inside Init. Events logged before that
        // would not reach it.
        h.StepUntil([&] { return firebase.IsFirebaseAnalyticInitSuccess(); });
        h.sdks->Attribution().Init("dev-key");
        // Set by hand because no AppsFlyerService exists here; its Init is what normally sets this
        // flag.
        service.SetIsInitAppFlyerSuccess(true);
        service.isShowDebugLog = false;
    }
};

// Attribution SDK that accepts every start-up call but throws on each event, to show what the
// router does with an SDK error.
class ThrowingAttribution : public Engine::Sdk::IAttributionSdk {
public:
    void SetDeveloperKey(std::string_view) override {}
    void SetAppId(std::string_view) override {}
    void Init(std::string_view, std::string_view) override {}
    void LoadConversionData(std::string_view) override {}
    void TrackAppLaunch() override {}
    void TrackRichEvent(std::string_view, const std::map<std::string, std::string>&) override {
        throw std::runtime_error("refused");
    }
};

}  // namespace

TEST(AnalyticService, RoutingTable) {
    struct Case {
        // Held as a number and cast, so that values outside the named modules can be tried too.
        int module;
        AnalyticDestinations to;
    };
    // Module 7 goes nowhere, while -1, which lies outside the numbered range, falls back to all
    // three destinations. SCOPED_TRACE below prints the number of a failing row.
    const Case cases[] = {
        {0, {true, true, true}},   {1, {true, false, false}},  {2, {false, true, false}},
        {3, {false, false, true}}, {4, {true, true, true}},    {5, {true, true, false}},
        {6, {true, false, true}},  {7, {false, false, false}}, {8, {true, true, true}},
        {9, {true, false, true}},  {10, {true, true, false}},  {11, {true, true, false}},
        {12, {true, true, true}},  {-1, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(DestinationsOf(static_cast<ANALYTIC_MODULE>(c.module)), c.to);
    }
}

TEST(AnalyticService, EventsReachTheRecordedDestinationsInOrder) {
    Router r;
    // The destinations follow the routing table and not the module's name: FACEBOOK reaches all
    // three, ORVIK_FACEBOOK none.
    r.service.LogEvent("all", EventParams{{"k", std::string("v")}}, ANALYTIC_MODULE::FACEBOOK);
    r.service.LogEvent("nowhere", EventParams{}, ANALYTIC_MODULE::ORVIK_FACEBOOK);
    r.service.LogEvent("engine_only", std::nullopt, ANALYTIC_MODULE::ORVIK);
    r.service.LogEvent("af_only", std::nullopt, ANALYTIC_MODULE::APPSFLYER);

    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& line : r.h.Analytics()) got.emplace_back(line.destination, line.event);
    const std::vector<std::pair<std::string, std::string>> want = {{"engine", "all"},
                                                                   {"firebase", "all"},
                                                                   {"appsflyer", "all"},
                                                                   {"engine", "engine_only"},
                                                                   {"appsflyer", "af_only"}};
    // The attribution SDK's own start-up lines are not router events.
    std::erase_if(got, [](const auto& g) { return g.second == "app_launch"; });
    EXPECT_EQ(got, want);
    // Without a map, the attribution SDK receives "test" -> "test".
    EXPECT_EQ(r.h.Analytics("appsflyer").back().params, (nlohmann::ordered_json{{"test", "test"}}));
}

TEST(AnalyticService, FirebaseNameRuleAndParameterConversion) {
    // Spaces and hyphens become underscores. Other punctuation and the length stay as they are, as
    // the second check shows with a name of more than forty characters.
    EXPECT_EQ(ValidateFirebaseName("my event-name"), "my_event_name");
    EXPECT_EQ(ValidateFirebaseName("Keep.These!Chars_and_a_very_long_name_past_forty_characters"),
              "Keep.These!Chars_and_a_very_long_name_past_forty_characters");

    Router r;
    // Uses one parameter of each supported type, and names with a space or a hyphen, so that the
    // three outputs below show every conversion side by side.
    r.service.LogEvent("level end-screen",
                       EventParams{{"whole 32", int32_t{5}},
                                   {"whole-64", int64_t{6}},
                                   {"single", 0.1f},
                                   {"double", 2.5},
                                   {"flag", true},
                                   {"text", std::string("a b")}},
                       ANALYTIC_MODULE::ALL);

    const auto firebase = r.h.Analytics("firebase");
    ASSERT_EQ(firebase.size(), 1u);
    EXPECT_EQ(firebase[0].event, "level_end_screen");
    // Firebase gets cleaned names and mixed forms: the 32-bit integer and the flag arrive as text,
    // the 64-bit integer as a number. The float is widened to double, which exposes the rounding
    // of 0.1f as 0.10000000149011612.
    EXPECT_EQ(
        firebase[0].params.dump(),
        R"({"whole_32":"5","whole_64":6,"single":0.10000000149011612,"double":2.5,"flag":"True","text":"a b"})");

    const auto engine = r.h.Analytics("engine");
    ASSERT_EQ(engine.size(), 1u);
    // Engine analytics keeps the original names and value types, and the float prints in its short
    // form, 0.1.
    EXPECT_EQ(engine[0].event, "level end-screen");
    EXPECT_EQ(engine[0].params.dump(),
              R"({"whole 32":5,"whole-64":6,"single":0.1,"double":2.5,"flag":true,"text":"a b"})");

    const auto appsflyer = r.h.Analytics("appsflyer");
    // Start-up has already recorded a line for this destination, so the event is looked up as the
    // last line and not as the only one.
    ASSERT_FALSE(appsflyer.empty());
    EXPECT_EQ(appsflyer.back().event, "level end-screen");
    // The SDK takes a map of strings, so every value is text and the keys come out sorted. "whole
    // 32" precedes "whole-64" because a space sorts before a hyphen.
    EXPECT_EQ(appsflyer.back().params.dump(),
              R"({"double":"2.5","flag":"True","single":"0.1","text":"a b","whole 32":"5","whole-64":"6"})");
}

TEST(AnalyticService, DropsWhatIsNotReadyAndLogsTheDebugLines) {
    ServicesHarness h;
    auto& object = h.engine->CreateGameObject("Services");
    auto& service = object.AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution());
    // The component exists but was not initialised, and the attribution flag was not set either,
    // so of the three destinations only engine analytics receives the event.
    object.AddComponent<FirebaseManager>(h.sdks->Firebase());  // never initialised: not ready

    Engine::LogCapture log(true);
    service.LogEvent("e", EventParams{{"a", int32_t{1}}}, ANALYTIC_MODULE::ALL);
    EXPECT_EQ(h.Events("engine"), std::vector<std::string>{"e"});
    EXPECT_TRUE(h.Events("firebase").empty());
    EXPECT_TRUE(h.Events("appsflyer").empty());
    // The parameter block is framed by two rows of 72 asterisks, with one line for each parameter
    // between them.
    const std::vector<std::string> lines = {"==========EVENT NAME: e=========", std::string(72, '*'),
                                            "PARA NAME: a - PARA VALUE: 1", std::string(72, '*')};
    EXPECT_EQ(log.Texts(Engine::LogLevel::Info), lines);

    log.Clear();
    // Without a parameter map the whole framed block is left out, and only the name line is
    // logged.
    service.LogEvent("no_params", std::nullopt, ANALYTIC_MODULE::ORVIK);
    EXPECT_EQ(log.Texts(Engine::LogLevel::Info),
              std::vector<std::string>{"==========EVENT NAME: no_params========="});

    // Turns off the router as a whole: even engine analytics, which needed no set-up, records
    // nothing more.
    service.isEnableAnalytics = false;
    service.LogEvent("off", std::nullopt, ANALYTIC_MODULE::ALL);
    EXPECT_EQ(h.Events("engine"), (std::vector<std::string>{"e", "no_params"}));
}

TEST(AnalyticService, AttributionErrorWithoutParametersIsLogged) {
    ServicesHarness h;
    ThrowingAttribution attribution;
    auto& service =
        h.engine->CreateGameObject("S").AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), attribution);
    service.isShowDebugLog = false;
    // Without this flag the event would be dropped before reaching the SDK, and the exception
    // would never be thrown.
    service.SetIsInitAppFlyerSuccess(true);
    Engine::LogCapture log(true);
    // The exception must not leave LogEvent: the router catches it and logs its text, so a failing
    // SDK cannot break the calling code.
    service.LogEvent("e", std::nullopt, ANALYTIC_MODULE::APPSFLYER);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "AF TrackRichEvent messageError: refused"));
}

TEST(AppsFlyerService, StartsWithTheBuildSettingsKeyWhichIsNeverLoggedOrRecorded) {
    ServicesHarness h;
    auto& object = h.engine->CreateGameObject("Services");
    auto& settings = object.AddComponent<Lumenrun::GameInitialManager>();
    settings.SetSettingJson(R"({"appsflyer_dev_key": "SECRETDEVKEY"})");
    // The settings have to be parsed before appsflyer.Init() below, which takes its key from them.
    settings.InitSettingDataFromJson();
    auto& analytics = object.AddComponent<AnalyticService>(h.sdks->EngineAnalytics(), h.sdks->Attribution());
    auto& appsflyer = object.AddComponent<AppsFlyerService>(h.sdks->Attribution());
    // The instance is available as soon as the component is added, before Init.
    EXPECT_EQ(AppsFlyerService::Instance(), &appsflyer);

    Engine::LogCapture log(true);
    appsflyer.Init();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Appsflyer Init:"));
    // Init sets the router's ready flag, which is why the analytics component has to exist before
    // it is called.
    EXPECT_TRUE(analytics.IsInitAppFlyerSuccess());
    EXPECT_TRUE(h.sdks->Attribution().Started());
    EXPECT_EQ(h.sdks->Attribution().AppId(), "com.quenlo.glowdash");
    EXPECT_EQ(h.sdks->Attribution().ConversionTarget(), "StartUp");
    const auto lines = h.Analytics("appsflyer");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].event, "app_launch");
    EXPECT_EQ(lines[1].event, "af_open_session");
    // The open-session event is an ordinary rich event, so its count arrives as the text "1" and
    // not as a number.
    EXPECT_EQ(lines[1].params, (nlohmann::ordered_json{{"af_count", "1"}}));
    // Searching for the first part of the key also catches a line that holds it cut short.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("SECRET"), std::string::npos);
    // Reads the raw record file as well, since a value could be written there without appearing in
    // the parsed analytics lines.
    std::ifstream record(h.sdks->Recorder().File());
    const std::string all((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("SECRET"), std::string::npos);
}

TEST(AppsFlyerService, MissingInstanceIsLogged) {
    Engine::LogCapture log(true);
    // With no component added, the accessor returns null and logs an error; it does not create an
    // instance, so callers must check the result.
    EXPECT_EQ(AppsFlyerService::Instance(), nullptr);
    EXPECT_TRUE(
        log.Contains(Engine::LogLevel::Error, "InterstitialManager instance is null, is this an error?"));
}
