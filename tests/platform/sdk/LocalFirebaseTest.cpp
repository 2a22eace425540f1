#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/sdk/LocalFirebase.hpp"
#include "support/TempFolder.hpp"

using namespace Engine::Sdk;

namespace {

struct Firebase {
    // The folder, queue and recorder come before sdk, so they exist when it is built and are
    // destroyed after it.
    TestSupport::TempFolder dir;
    Engine::DoOnMainThread queue;
    // Without a clock the recorder stamps 0.0, which keeps the expected line fixed.
    AnalyticsRecorder recorder{dir / "analytics.jsonl", nullptr};
    LocalFirebase sdk{LocalFirebaseSettings{}, recorder, queue};

    // Fetches and runs the main-thread queue until the fetch answers.
    FetchTaskResult Fetch(std::chrono::seconds expiry) {
        std::optional<FetchTaskResult> result;
        sdk.RemoteConfig().FetchAsync(expiry, [&](FetchTaskResult r) { result = r; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!result && std::chrono::steady_clock::now() < deadline) {
            queue.RunQueued();
            std::this_thread::yield();
        }
        EXPECT_TRUE(result.has_value());
        // If 20 seconds pass without an answer, Canceled is returned, so a caller expecting
        // Completed fails as well instead of reading an empty optional.
        return result.value_or(FetchTaskResult::Canceled);
    }
};

}  // namespace

TEST(LocalFirebase, FetchWithinTheCacheExpiryAnswersFromTheCacheUnlessInDeveloperMode) {
    Firebase f;
    std::ofstream(f.dir / "remote.json") << R"({"v": 1})";
    f.sdk.SetRemoteConfigSource((f.dir / "remote.json").string());
    ASSERT_EQ(f.Fetch(std::chrono::hours(1)), FetchTaskResult::Completed);
    f.sdk.RemoteConfig().ActivateFetched();
    EXPECT_EQ(f.sdk.RemoteConfig().GetValue("v").LongValue(), 1);

    std::ofstream(f.dir / "remote.json") << R"({"v": 2})";
    // Still Completed, but answered from the cache: the file now holds 2, while the first fetch is
    // less than an hour old.
    ASSERT_EQ(f.Fetch(std::chrono::hours(1)), FetchTaskResult::Completed);
    EXPECT_FALSE(f.sdk.RemoteConfig().ActivateFetched());  // nothing new
    EXPECT_EQ(f.sdk.RemoteConfig().GetValue("v").LongValue(), 1);

    f.sdk.RemoteConfig().SetDeveloperMode(true);
    // The same one hour expiry as before; developer mode alone makes this fetch read the file
    // again.
    ASSERT_EQ(f.Fetch(std::chrono::hours(1)), FetchTaskResult::Completed);
    EXPECT_TRUE(f.sdk.RemoteConfig().ActivateFetched());
    EXPECT_EQ(f.sdk.RemoteConfig().GetValue("v").LongValue(), 2);
    EXPECT_EQ(f.sdk.RemoteConfig().Info().lastFetchStatus, LastFetchStatus::Success);
}

TEST(LocalFirebase, AnalyticsAreRecordedOnlyWhileCollectionIsOn) {
    Firebase f;
    f.sdk.Analytics().LogEvent("before");
    f.sdk.Analytics().SetAnalyticsCollectionEnabled(true);
    // The value types decide the JSON: the int64_t is written as 3, the double as 0.5 and the text
    // in quotes.
    f.sdk.Analytics().LogEvent("after", {{"n", int64_t{3}}, {"d", 0.5}, {"s", "x"}});
    std::ifstream in(f.dir / "analytics.jsonl");
    std::string line, extra;
    std::getline(in, line);
    // The event logged before collection was enabled is dropped, not held back and written later,
    // so there is no second line.
    EXPECT_FALSE(std::getline(in, extra));
    EXPECT_EQ(line,
              R"({"time":0.0,"destination":"firebase","event":"after","params":{"n":3,"d":0.5,"s":"x"}})");
}

TEST(LocalFirebase, SettingsNameTheStatusAndASourceBesideTheFile) {
    TestSupport::TempFolder dir;
    std::ofstream(dir / "Firebase.json") << R"({"dependency_status": "unavailable_updating",
                                                "remote_config_source": "values.json"})";
    const auto s = LocalFirebaseSettings::Load(dir / "Firebase.json");
    EXPECT_EQ(s.dependencyStatus, DependencyStatus::UnavailableUpdating);
    // A bare file name is resolved against the folder of the settings file and becomes a file URL,
    // whereas the https source below is kept as written. An unknown status name becomes
    // UnavailableOther.
    EXPECT_EQ(s.remoteConfigSource, "file://" + (dir / "values.json").string());
    std::ofstream(dir / "Other.json")
        << R"({"dependency_status": "nonsense", "remote_config_source": "https://h/x"})";
    const auto other = LocalFirebaseSettings::Load(dir / "Other.json");
    EXPECT_EQ(other.dependencyStatus, DependencyStatus::UnavailableOther);
    EXPECT_EQ(other.remoteConfigSource, "https://h/x");
}
