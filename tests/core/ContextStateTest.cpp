// The game's state belongs to the engine context: two contexts in one process share none of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/AudioResourcesManager.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/FirebaseManager.hpp"
#include "support/Headless.hpp"

namespace {

// Reads the game state of the context it runs in.
struct StateReader : Engine::Component {
    // Copied by value during Update, so the test can still check it after the frame has ended and
    // another context has become current.
    std::string song;
    bool settings = false;
    // Looks the state up again on each frame through the global accessors, so the two fields
    // record which context was current while this component's own context was stepping.
    void Update() override {
        song = Lumenrun::Session::Instance().SelectedSongId;
        settings = Common::InstanceBox::Get<Lumenrun::GameSettings>() != nullptr;
    }
};

}  // namespace

TEST(ContextState, EveryGameAccessorAnswersTheCurrentContextsOwn) {
    // Each accessor is reduced to the address it returns, as const void*, so that objects of
    // unrelated types can be compared by identity in one loop.
    const std::vector<std::pair<const char*, std::function<const void*()>>> accessors = {
        {"InstanceBox", [] { return &Common::InstanceBox::Current(); }},
        {"Session", [] { return &Lumenrun::Session::Instance(); }},
        {"AudioResourcesManager", [] { return &Lumenrun::AudioResourcesManager::Instance(); }},
        {"Tools::Random", [] { return &Common::Tools::Random(); }},
        {"onCheckFirebaseDependencyFinish",
         [] { return &Kelmora::Utils::FirebaseManager::onCheckFirebaseDependencyFinish(); }},
        {"onRemoteConfigFetchComplete",
         [] { return &Kelmora::Utils::FirebaseManager::onRemoteConfigFetchComplete(); }},
        {"WasShowInterstitialCallback", [] { return &Lumenrun::Advertising::WasShowInterstitialCallback(); }},
        {"LoadTrackStartTime", [] { return &GameTools::AnalyticsHelper::LoadTrackStartTime(); }},
    };
    // Held by pointer so the test can destroy this context midway and go on to check the accessors
    // with no context left.
    auto a = std::make_unique<TestSupport::HeadlessEngine>();
    std::vector<const void*> inA;
    for (const auto& [name, get] : accessors) inA.push_back(get());
    {
        // While b lives it is the newest context and the accessors answer for it. The end of this
        // block destroys it, which must make a current again.
        TestSupport::HeadlessEngine b;
        // Both contexts are alive here, so a differing address means a separate object and cannot
        // come from reused memory.
        for (std::size_t i = 0; i < accessors.size(); ++i)
            EXPECT_NE(accessors[i].second(), inA[i]) << accessors[i].first;
    }
    for (std::size_t i = 0; i < accessors.size(); ++i)
        EXPECT_EQ(accessors[i].second(), inA[i]) << accessors[i].first << " once the newer context is gone";
    a.reset();
    // With no context alive, the accessors throw rather than create a fallback object that would
    // be shared process-wide.
    EXPECT_THROW(Lumenrun::Session::Instance(), std::logic_error);
    EXPECT_THROW(Common::InstanceBox::Get<Lumenrun::GameSettings>(), std::logic_error);
}

TEST(ContextState, TwoContextsSeeNeitherTheOthersRegistryNorSessionNorSaveStore) {
    TestSupport::HeadlessEngine a;
    Common::InstanceBox::Add(std::make_shared<Lumenrun::GameSettings>());
    Lumenrun::Session::Instance().SelectedSongId = "song-a";
    // The save store is installed in a alone, which is why DataSaver::Instance() has to throw once
    // b is current.
    Lumenrun::DataSaver::Install(a.DataFolder()).Save("save", std::make_shared<Lumenrun::DataSave>());
    // Created before b exists, so the reader belongs to a.
    StateReader& readerA = a->CreateGameObject("Reader").AddComponent<StateReader>();

    TestSupport::HeadlessEngine b;
    EXPECT_EQ(Common::InstanceBox::Get<Lumenrun::GameSettings>(), nullptr);
    EXPECT_EQ(Lumenrun::Session::Instance().SelectedSongId, "");
    EXPECT_THROW(Lumenrun::DataSaver::Instance(), std::logic_error);
    Lumenrun::Session::Instance().SelectedSongId = "song-b";
    StateReader& readerB = b->CreateGameObject("Reader").AddComponent<StateReader>();

    // Each context's frame runs with its own state, whichever context is the newest.
    a.Step();
    // During a.Step() b was still the newest context, so readerA can only read "song-a" if
    // stepping makes a context current for its own frame.
    b.Step();
    EXPECT_EQ(readerA.song, "song-a");
    EXPECT_TRUE(readerA.settings);
    EXPECT_EQ(readerB.song, "song-b");
    // No GameSettings were added after b was created, so finding some here would mean that a's
    // registry leaked into b.
    EXPECT_FALSE(readerB.settings);
}
