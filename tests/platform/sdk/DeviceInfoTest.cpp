// Device information read from the system, and the desktop native bridge.
#include "platform/sdk/DeviceInfo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/LocalAdNetwork.hpp"
#include "platform/sdk/NativeBridge.hpp"
#include "support/Headless.hpp"

namespace {

using Engine::Sdk::EngineLanguageName;
using Engine::Sdk::OsReleaseDescription;

TEST(DeviceInfo, OsTextFromOsRelease) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // PRETTY_NAME wins over NAME with VERSION, and an empty one counts as absent. Quotes of either
    // kind are removed and escaped ones inside are unescaped; with none of the names the result is
    // empty.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME='Arch Linux'\nVERSION=rolling\n", "Arch Linux rolling"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"PRETTY_NAME=\nNAME=Fedora\n", "Fedora"},
        {"ID=x\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OsReleaseDescription(c.text), c.expected) << c.text;
}

// Only the part before the underscore or hyphen decides, in either case: EN_us is English. Locales
// that name no language give Unknown and not an error.
TEST(DeviceInfo, LanguageNamesOfLocales) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"de_DE.UTF-8", "German"}, {"pt-BR", "Portuguese"}, {"ru", "Russian"}, {"EN_us", "English"},
        {"nb_NO", "Norwegian"},    {"C", "Unknown"},        {"", "Unknown"},
    };
    for (const auto& [locale, name] : cases) EXPECT_EQ(EngineLanguageName(locale), name) << locale;
}

TEST(DeviceInfo, TheSystemDeviceSkipsLoopbackAndAnswersTheIdOnALaterFrame) {
    TestSupport::HeadlessEngine engine;
    Engine::Sdk::AdNetworkSettings settings;
    settings.advertiserId = "ad-7";
    Engine::Sdk::LocalAdNetwork network(settings, [] { return 0.0; });
    Engine::Sdk::SystemDevice device(network, engine->MainThread());
    // A machine without a network may report no address at all; the loop then checks nothing and
    // the test still passes.
    for (const std::string& address : device.LocalIPv4Addresses())
        EXPECT_FALSE(address.starts_with("127.")) << address;
    EXPECT_FALSE(device.DeviceModel().empty());
    EXPECT_FALSE(device.DeviceName().empty());
    EXPECT_FALSE(device.OperatingSystem().empty());

    std::vector<std::string> answers;
    // The answer is queued for the main thread and not given inside the call, so a caller can
    // finish its own setup first; the next step delivers it.
    device.RequestAdvertisingIdentifier([&](const std::string& id) { answers.push_back(id); });
    EXPECT_TRUE(answers.empty());
    engine.Step();
    EXPECT_EQ(answers, std::vector<std::string>{"ad-7"});
}

TEST(NativeBridge, CallsByClassNameAndDeliversMessagesOnTheMainThread) {
    TestSupport::HeadlessEngine engine;
    // Count returns the number of arguments, which shows that they arrive; other methods throw, to
    // show how a failure travels. Declared before the bridge, echo also outlives it.
    struct Echo : Engine::Sdk::INativeClass {
        std::optional<int32_t> CallStatic(std::string_view method,
                                          const std::vector<std::string>& args) override {
            if (method == "Count") return static_cast<int32_t>(args.size());
            throw std::runtime_error("native failure");
        }
    } echo;
    Engine::Sdk::LocalNativeBridge bridge(engine->MainThread());
    bridge.RegisterClass("a.b.Echo", echo);
    EXPECT_EQ(bridge.CallStatic("a.b.Echo", "Count", {"x", "y"}), 2);
    // An exception from the class reaches the caller as a runtime_error, while a class name nobody
    // registered gives NativeCallError.
    EXPECT_THROW(bridge.CallStatic("a.b.Echo", "Other", {}), std::runtime_error);
    EXPECT_THROW(bridge.CallStatic("a.b.Missing", "Count", {}), Engine::Sdk::NativeCallError);

    std::vector<std::string> got;
    bridge.SetMessageReceiver("a.b.Echo", [&](const std::string& m) { got.push_back(m); });
    bridge.SendMessage("a.b.Echo", "one");
    // A message without a receiver is dropped quietly and does not hold up the ones around it.
    bridge.SendMessage("a.b.Other", "nobody listens");
    bridge.SendMessage("a.b.Echo", "two");
    EXPECT_TRUE(got.empty());
    engine.Step();
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
    bridge.SendMessage("a.b.Echo", "after");
    // The receiver is removed after the message was sent but before the step that would deliver
    // it. Nothing arrives, so what counts is the receiver at delivery time.
    bridge.SetMessageReceiver("a.b.Echo", {});
    engine.Step();
    EXPECT_EQ(got.size(), 2u);
}

}  // namespace
