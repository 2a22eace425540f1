/*
 * Checks the session object of the current engine context: its defaults, its choice of scenes map
 * from the UI version, and its recognition of user tracks by identifier. The scenes map comes from
 * the GameSettings in the instance registry, so the fixture registers settings with two distinct
 * maps before each test. A session belongs to its engine, so the values a test writes do not carry
 * over to the next one.
 */
#include "core/Session.hpp"

#include <gtest/gtest.h>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using Lumenrun::Session;

namespace {

class SessionTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are constructed, so the engine context that Add needs
    // already exists.
    void SetUp() override {
        settings = std::make_shared<Lumenrun::GameSettings>();
        settings->UI1 = std::make_shared<Lumenrun::ScenesMap>();
        settings->UI3 = std::make_shared<Lumenrun::ScenesMap>();
        // The fixture keeps its own pointer to the registered settings, which lets the tests
        // compare the returned map by identity.
        Common::InstanceBox::Add(settings);
    }
    TestSupport::HeadlessEngine engine;
    std::shared_ptr<Lumenrun::GameSettings> settings;
};

}  // namespace

TEST_F(SessionTest, OneInstanceWithDefaults) {
    Session& s = Session::Instance();
    EXPECT_EQ(&s, &Session::Instance());
    EXPECT_EQ(s.UIVersion, "1");
    EXPECT_EQ(s.AdditionalLoopCount, -1);
    EXPECT_EQ(s.GamesBetweenInterstitialAds, 1);
    EXPECT_DOUBLE_EQ(s.SecondsBetweenInterstitialAds, 30.0);
    EXPECT_TRUE(s.PlaybackInMenu);
}

TEST_F(SessionTest, ScenesMapByVersion) {
    struct Case {
        const char* version;
        bool ui3;
        bool logsError;
    } cases[] = {
        {"1", false, false}, {"3", true, false}, {"2", false, true}, {"", false, true}, {"03", false, true}};
    // A version other than "1" or "3" gets the UI1 map and logs an error that includes the
    // version. The text is compared exactly, so "03" does not count as "3".
    for (const Case& c : cases) {
        Session::Instance().UIVersion = c.version;
        Engine::LogCapture log(true);
        EXPECT_EQ(Session::Instance().ScenesMap(), c.ui3 ? settings->UI3 : settings->UI1) << c.version;
        EXPECT_EQ(
            log.Contains(Engine::LogLevel::Error, std::string("UIVersion is not available: ") + c.version),
            c.logsError)
            << c.version;
    }
    // Version "2" is recognised by IsUI2 even though ScenesMap has no map for it and falls back to
    // UI1.
    Session::Instance().UIVersion = "2";
    EXPECT_TRUE(Session::Instance().IsUI2());
    EXPECT_FALSE(Session::Instance().IsUI1());
    EXPECT_FALSE(Session::Instance().IsUI3());
}

// Uses plain TEST instead of the fixture, so no GameSettings are registered and there is no map to
// fall back to. The result is null with a single error logged.
TEST(SessionWithoutSettings, ScenesMapIsNull) {
    TestSupport::HeadlessEngine engine;
    Engine::LogCapture log(true);
    EXPECT_EQ(Session::Instance().ScenesMap(), nullptr);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
}

TEST_F(SessionTest, UserTrackByIdentifier) {
    Session::Instance().SelectedSongId = "user_3f2a";
    EXPECT_TRUE(Session::Instance().IsUserTrack());
    // The marker counts only at the start of the identifier: "song_user" contains the word but is
    // not a user track.
    Session::Instance().SelectedSongId = "song_user";
    EXPECT_FALSE(Session::Instance().IsUserTrack());
}
