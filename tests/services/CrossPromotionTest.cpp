// The house-ads client over the desktop native bridge and the plugin stand-in, with a test device.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalHouseAdsPlugin.hpp"
#include "platform/sdk/NativeBridge.hpp"
#include "services/InHouseCrossPromotionAndroid.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"
#include "support/FakeDevice.hpp"
#include "support/Headless.hpp"

namespace {

using Engine::LogLevel;
using Engine::Sdk::LocalHouseAdsPlugin;
using Kelmora::CrossPromotion::InHouseCrossPromotionAndroid;
using Kelmora::CrossPromotion::InHouseCrossPromotionHelper;

// Serves as the Android key, and is distinctive enough to be searched for in log lines.
constexpr const char* kSecret = "house-secret-42";

// Keeps empty fields, including those at the end, so that positions can be compared: "a;;" gives
// "a", "" and "". An empty text gives one empty field.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ';') {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    fields.push_back(text.substr(start));
    return fields;
}

// Builds the house-ads helper on a desktop bridge, a scripted plugin and a fake device. The member
// order carries the lifetimes: the log capture comes first and so sees everything, the engine
// precedes the bridge and device that use its main thread, and the bridge precedes the plugin
// attached to it. The helper belongs to its game object, so the fixture holds a plain pointer.
class CrossPromotionTest : public ::testing::Test {
protected:
    CrossPromotionTest() : bridge(engine->MainThread()), plugin(bridge), device(engine->MainThread()) {
        auto& object = engine->CreateGameObject("CrossPromotion");
        helper = &object.AddComponent<InHouseCrossPromotionHelper>(
            bridge, device, Engine::Sdk::AppInfo{"com.quenlo.glowdash", "0.1.0", "Glow Dash"});
        // The two keys differ, so a test can tell which one was sent.
        helper->androidSecretKey = kSecret;
        helper->iosSecretKey = "ios-secret";
        engine.Step();
    }

    // The helper goes before the bridge it holds.
    ~CrossPromotionTest() override { engine->Objects().DestroyAll(); }

    void Activate() {
        // Initialize only asks for the advertising id. The answer arrives in a later frame and
        // sets off the activation, so frames must run before plugin calls are checked.
        helper->Initialize();
        engine.Step(2);
    }

    // Every answer a show request got.
    struct Answers {
        // Keeps each answer in order, so a callback that runs twice shows up as two entries.
        std::vector<bool> got;
        InHouseCrossPromotionHelper::Completion Callback() {
            // Captures this, so the Answers object must stay in place and outlive any request that
            // still holds its callback.
            return [this](bool result) { got.push_back(result); };
        }
    };

    Engine::LogCapture log{true};
    TestSupport::HeadlessEngine engine{0.25};
    Engine::Sdk::LocalNativeBridge bridge;
    LocalHouseAdsPlugin plugin;
    TestSupport::FakeDevice device;
    InHouseCrossPromotionHelper* helper = nullptr;
};

TEST_F(CrossPromotionTest, ActivationTellsThePluginTwelveFieldsAndNeverLogsThem) {
    device.name = "Lab;PC";  // a ";" in a value must not split the text
    Activate();
    const auto activations = plugin.CallsOf("ActiveOrvik");
    // An assertion that stops the test, since the next line reads the first entry.
    ASSERT_EQ(activations.size(), 1u);
    const std::string text = activations[0].args.at(0);
    EXPECT_TRUE(text.ends_with("192.168.1.20;;;")) << text;
    // Splitting gives fifteen entries: twelve filled fields, then three empty ones from the
    // closing ";;;". The device name arrives as "Lab,PC" because its semicolon was replaced, which
    // keeps the later fields in their places.
    const std::vector<std::string> expected = {
        "ad-id-1", "com.quenlo.glowdash", "0.1.0",  "Glow Dash", kSecret,
        "True",    "Lumen Book",          "Lab,PC", "Desktop",   "Debian GNU/Linux 12 (bookworm)",
        "German",  "192.168.1.20",        "",       "",          ""};
    EXPECT_EQ(Split(text), expected);

    // Then the provider's routine: the id and the key, and the provider is ready under its own name.
    ASSERT_EQ(plugin.CallsOf("SetAdsId").size(), 1u);
    EXPECT_EQ(plugin.CallsOf("SetAdsId")[0].args, std::vector<std::string>{"ad-id-1"});
    EXPECT_EQ(plugin.CallsOf("InitialAds")[0].args, std::vector<std::string>{kSecret});
    EXPECT_TRUE(helper->IsAdsProviderInitialized(InHouseCrossPromotionAndroid::NAME));
    EXPECT_NE(helper->GetAdsProvider("CrossPromotion"), nullptr);
    EXPECT_EQ(helper->GetAdsId(), "ad-id-1");

    EXPECT_TRUE(log.Contains(LogLevel::Info, "[CrossPromotion: ] params 2 "));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[CrossPromotion: ] Init 0 "));
    // The activation text holds both the key and the device name, so finding either in a log line
    // would mean that the text had been logged.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("Lab,PC"), std::string::npos) << line.text;
    }
}

TEST_F(CrossPromotionTest, IPhoneUsesItsOwnKey) {
    // Changing the platform after set-up still works, because the key is chosen during activation.
    device.platform = "IPhonePlayer";
    Activate();
    // Index 4 is the fifth field, the secret key. The same key must also reach InitialAds, checked
    // next.
    EXPECT_EQ(Split(plugin.CallsOf("ActiveOrvik").at(0).args.at(0)).at(4), "ios-secret");
    EXPECT_EQ(plugin.CallsOf("InitialAds").at(0).args, std::vector<std::string>{"ios-secret"});
}

TEST_F(CrossPromotionTest, WithoutAnIdOrAnAddressThePluginIsNotActivated) {
    struct Case {
        const char* name;
        std::string id;
        std::vector<std::string> addresses;
        // Only the lack of an address is reported as an error; an empty advertising id just ends
        // the activation.
        bool addressError;
    };
    const Case cases[] = {
        {"no advertising id", "", {"192.168.1.20"}, false},
        {"no IPv4 address", "ad-id-1", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the log of the first must not count for the second. The
        // plugin's call lists are not cleared, which is fine here because they must stay empty
        // throughout.
        log.Clear();
        device.advertisingId = c.id;
        device.addresses = c.addresses;
        Activate();  // the answer runs inside a frame; nothing may escape it
        EXPECT_TRUE(plugin.CallsOf("ActiveOrvik").empty());
        EXPECT_TRUE(plugin.CallsOf("InitialAds").empty());
        EXPECT_FALSE(helper->IsAdsProviderInitialized(InHouseCrossPromotionAndroid::NAME));
        EXPECT_EQ(log.Contains(LogLevel::Error, "No network adapters with an IPv4 address in the system!"),
                  c.addressError);
        EXPECT_FALSE(log.Contains(LogLevel::Info, "params 2"));
    }
}

TEST_F(CrossPromotionTest, ANativeInitFailureLeavesTheProviderNotReady) {
    // The scripted failure happens inside the call, so the plugin still records it. The helper
    // must turn it into a warning and leave the provider not ready.
    plugin.Script("InitialAds", {.fail = true});
    Activate();
    EXPECT_EQ(plugin.CallsOf("InitialAds").size(), 1u);
    EXPECT_FALSE(helper->IsAdsProviderInitialized(InHouseCrossPromotionAndroid::NAME));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "the provider is not ready"));
}

// Whichever of end or close comes first answers the pending request with true, and an error
// answers it with false. The answer uses up the callback, so later events of that kind neither
// answer again nor log an error. Rewarded videos and interstitials are tracked apart, and
// initialisation events answer neither.
TEST_F(CrossPromotionTest, EventsAnswerEachPendingCallbackOnce) {
    struct Case {
        const char* name;
        bool rewarded;         // else an interstitial
        bool throughProvider;  // events to the provider's own LogEvent instead of the component's
        std::vector<std::string> events;
        // Answers expected from the events alone; an empty list means that the request must still
        // be pending.
        std::vector<bool> answers;
        bool errorLogged;
    };
    const Case cases[] = {
        {"video end then close",
         true,
         false,
         {"videoads_show", "videoads_end", "videoads_close"},
         {true},
         false},
        {"video close then end", true, false, {"videoads_close", "videoads_end"}, {true}, false},
        {"video error", true, false, {"videoads_error: no fill"}, {false}, true},
        {"video error after the answer",
         true,
         false,
         {"videoads_end", "videoads_error: late"},
         {true},
         false},
        {"interstitial end then close", false, false, {"fullads_end", "fullads_close"}, {true}, false},
        {"interstitial error", false, false, {"fullads_error: timeout"}, {false}, true},
        {"other kind's events leave it pending",
         false,
         false,
         {"videoads_end", "videoads_error: x"},
         {},
         false},
        {"init failure changes nothing", true, false, {"Cpro_init_fail", "videoads_init"}, {}, false},
        {"provider hooks: end then close", true, true, {"videoads_end", "videoads_close"}, {true}, false},
        {"provider hooks: interstitial close", false, true, {"fullads_close", "fullads_end"}, {true}, false},
    };
    // Done once for all cases, so every case must leave no request pending for the next one.
    Activate();
    // The provider's own LogEvent is needed for some cases, and the lookup by name returns a more
    // general type.
    auto* provider = dynamic_cast<InHouseCrossPromotionAndroid*>(helper->GetAdsProvider("CrossPromotion"));
    ASSERT_NE(provider, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Lives for one iteration only, while its callback points back to it; the follow-up
        // request below makes sure that nothing still holds the callback when it goes.
        Answers answers;
        // The plugin's own answers are replaced by the case's events.
        plugin.Script(c.rewarded ? "ShowRewardAds" : "ShowIntertitialAds",
                      {.events = std::vector<std::string>{}});
        if (c.rewarded)
            helper->ShowRewardVideoAds(answers.Callback());
        else
            helper->ShowIntertitialAds(answers.Callback());
        // Emit sends the event through the plugin, whereas LogEvent hands it straight to the
        // provider. Both ways must give the same single answer.
        for (const std::string& e : c.events) {
            if (c.throughProvider)
                provider->LogEvent(e);
            else
                plugin.Emit(e);
        }
        // Events sent by the plugin are delivered in later frames, so the answers are compared
        // only after stepping.
        engine.Step(2);
        EXPECT_EQ(answers.got, c.answers);
        EXPECT_EQ(log.Contains(LogLevel::Error, "ad request failed to load: "), c.errorLogged);
        // Whatever is left pending is answered false by the next request of its kind.
        if (c.rewarded)
            helper->ShowRewardVideoAds(nullptr);
        else
            helper->ShowIntertitialAds(nullptr);
        // One entry in every case: either the events gave it, or the replacing request just gave
        // false. For "other kind's events leave it pending" the list grows from none to one here.
        EXPECT_EQ(answers.got.size(), 1u);
        engine.Step(2);  // the plugin's answers to that request find nothing pending
    }
}

// An error event is logged as a failed request only when there is a request to fail.
TEST_F(CrossPromotionTest, AnErrorWithNothingPendingDoesNothing) {
    Activate();
    plugin.Emit("videoads_error: nothing asked");
    plugin.Emit("fullads_error: nothing asked");
    engine.Step(2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(CrossPromotionTest, ShowRequestsBeforeActivationReachThePlugin) {
    Answers before;
    // With no provider the answer comes inside the call, before any frame runs.
    helper->ShowIntertitialAds(before.Callback());  // no provider yet: answered at once
    EXPECT_EQ(before.got, std::vector<bool>{false});
    EXPECT_TRUE(plugin.CallsOf("ShowIntertitialAds").empty());

    helper->Initialize();  // the provider exists; the advertising id has not come yet
    Answers interstitial, rewarded;
    helper->ShowIntertitialAds(interstitial.Callback());
    helper->ShowRewardVideoAds(rewarded.Callback());
    // The provider forwards requests as soon as it exists, even though activation has not
    // happened. The plugin refuses them through events, so these answers need frames, unlike the
    // first one.
    EXPECT_EQ(plugin.CallsOf("ShowIntertitialAds").size(), 1u);
    EXPECT_EQ(plugin.CallsOf("ShowRewardAds").size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[CrossPromotion: ] show intertitial ads "));
    // These frames also deliver the advertising id and complete the activation, which is why the
    // next request can succeed.
    engine.Step(3);
    // The plugin was not initialised then and said so.
    EXPECT_EQ(interstitial.got, std::vector<bool>{false});
    EXPECT_EQ(rewarded.got, std::vector<bool>{false});

    // Once activated, the plugin's own events answer a rewarded video once, with true.
    Answers later;
    helper->ShowRewardVideoAds(later.Callback());
    engine.Step(3);
    EXPECT_EQ(later.got, std::vector<bool>{true});
}

TEST_F(CrossPromotionTest, AReplacedRequestAndABannerAreAlwaysAnswered) {
    Activate();
    Answers first, second;
    // The script covers one call: the first request gets no events, and the second gets the
    // plugin's usual ones.
    plugin.Script("ShowRewardAds", {.events = std::vector<std::string>{}});
    helper->ShowRewardVideoAds(first.Callback());
    helper->ShowRewardVideoAds(second.Callback());
    // Checked before any frame runs, because replacing a request must answer the old one with
    // false at once. Otherwise its caller would wait for an answer that can no longer come.
    EXPECT_EQ(first.got, std::vector<bool>{false});
    engine.Step(3);
    EXPECT_EQ(second.got, std::vector<bool>{true});

    Answers banner, failedBanner;
    helper->ShowRewardBannerAds(banner.Callback());
    // A banner has no events to wait for: the answer comes within the call and tells whether the
    // native call succeeded.
    EXPECT_EQ(banner.got, std::vector<bool>{true});
    plugin.Script("ShowBannerAds", {.fail = true});
    helper->ShowRewardBannerAds(failedBanner.Callback());
    EXPECT_EQ(failedBanner.got, std::vector<bool>{false});
    // The failed call is counted as well.
    EXPECT_EQ(plugin.CallsOf("ShowBannerAds").size(), 2u);

    Answers failedShow;
    plugin.Script("ShowIntertitialAds", {.fail = true});
    helper->ShowIntertitialAds(failedShow.Callback());
    // A native call that fails produces no events, so the helper itself must answer with false
    // immediately.
    EXPECT_EQ(failedShow.got, std::vector<bool>{false});
}

TEST_F(CrossPromotionTest, AnswersAfterTheHelperIsGoneAreDropped) {
    helper->Initialize();
    // Destroys the helper while its advertising id request is still open. The pointer in the
    // fixture must not be used afterwards, and the fixture's destructor then finds nothing left to
    // destroy.
    engine->Objects().DestroyAll();
    engine.Step(3);  // the advertising id and any plugin message arrive with no helper
    EXPECT_TRUE(plugin.CallsOf("ActiveOrvik").empty());
}

TEST(CrossPromotionKeys, ComeFromTheDeploymentSettingsAndAreNeverLogged) {
    Engine::LogCapture log(true);
    struct Case {
        const char* name;
        std::optional<std::string> json;
        std::string android, ios;
        // Part of the warning to look for; null means that the case does not look for one.
        const char* warning;
    };
    // Each key is read on its own, so a wrong type empties one and leaves the other intact. Absent
    // keys or settings give empty texts, and a text that is not JSON gives empty keys with a
    // warning.
    const Case cases[] = {
        {"both", R"({"house_ads_android_secret_key": "a-key", "house_ads_ios_secret_key": "i-key"})", "a-key",
         "i-key", nullptr},
        {"wrong type", R"({"house_ads_android_secret_key": 12345, "house_ads_ios_secret_key": "i-key"})", "",
         "i-key", "house_ads_android_secret_key is not a text"},
        {"absent", R"({"ironsrc_android_key": "x"})", "", "", nullptr},
        {"not JSON", "house_ads_android_secret_key=a-key", "", "", "not a JSON object"},
        {"no settings", std::nullopt, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        const auto keys = Kelmora::CrossPromotion::ReadSecretKeys(c.json);
        EXPECT_EQ(keys.android, c.android);
        EXPECT_EQ(keys.ios, c.ios);
        if (c.warning != nullptr) {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        }
        // The wrong-typed number and the text that is not JSON both contain a value to search for,
        // so a warning that quoted its input would fail here.
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.text.find("a-key"), std::string::npos);
            EXPECT_EQ(line.text.find("12345"), std::string::npos);
        }
    }
}

}  // namespace
