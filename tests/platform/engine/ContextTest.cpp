/*
 * Checks a whole engine Context: stored preferences, repeatable runs, frame timing and the
 * destruction of objects. Each context gets a temporary data folder, a seed and a fixed frame
 * length from Options. Time is also tested alone, where frame lengths can be passed in directly.
 */
#include "platform/engine/Context.hpp"

#include <gtest/gtest.h>

#include "support/TempFolder.hpp"

using namespace Engine;

namespace {
ContextOptions Options(const std::filesystem::path& folder, uint64_t seed) {
    ContextOptions o;
    o.dataFolder = folder;
    o.fixedFrameSeconds = 0.02;
    o.seed = seed;
    return o;
}
}  // namespace

TEST(Context, PreferencesSurviveARestartInTheDataFolder) {
    TestSupport::TempFolder dir;
    const auto folder = dir / "nested" / "data";  // created by the context
    {
        Context first(Options(folder, 1));
        first.Prefs().SetString("lastLoadedScene", "Menu");
    }
    // The first context is gone by now, so what the second one reads can only come from the disk.
    EXPECT_TRUE(std::filesystem::exists(folder / Preferences::FileName));
    Context second(Options(folder, 1));
    EXPECT_EQ(second.Prefs().GetString("lastLoadedScene"), "Menu");
    // An empty data folder is refused instead of falling back to the working folder.
    EXPECT_THROW(Context(Options({}, 1)), std::invalid_argument);
}

TEST(Context, FixedFramesAndSeedMakeRunsReproducible) {
    TestSupport::TempFolder dir;
    // Returns the numbers drawn during one run. Each context ends before the next starts, so all
    // of them can share a folder.
    auto run = [&](uint64_t seed) {
        Context ctx(Options(dir.Path(), seed));
        std::vector<int32_t> draws;
        ctx.Scenes().Register("S", [&](Context& c) {
            struct Drawer : Component {
                std::vector<int32_t>* out = nullptr;
                void Update() override { out->push_back(GetContext().Rng().Range(0, 1000)); }
            };
            // out is set before any step runs, since Update dereferences it without a check.
            c.CreateGameObject("D").AddComponent<Drawer>().out = &draws;
        });
        ctx.LoadScene("S");
        ctx.Scenes().ApplyPending();
        for (int i = 0; i < 50; ++i) ctx.Step();
        EXPECT_DOUBLE_EQ(ctx.GetTime().GameTime(), 50 * 0.02);
        return draws;
    };
    EXPECT_EQ(run(9), run(9));
    EXPECT_NE(run(9), run(10));
}

TEST(Time, StallsAreCappedForFrameTimeButNotForRealTime) {
    Time t;
    t.SetTimeScale(2);
    // The time scale applies after the cap, so the scaled delta is twice the cap, while RealTime
    // keeps the full 5 seconds.
    t.BeginFrame(5.0, Time::MaxMeasuredFrameSeconds);
    EXPECT_DOUBLE_EQ(t.UnscaledDeltaTime(), Time::MaxMeasuredFrameSeconds);
    EXPECT_DOUBLE_EQ(t.DeltaTime(), 2 * Time::MaxMeasuredFrameSeconds);
    EXPECT_DOUBLE_EQ(t.RealTime(), 5.0);
    // A clock going backwards counts as a frame of length zero, not as negative time.
    t.BeginFrame(-1);
    EXPECT_DOUBLE_EQ(t.DeltaTime(), 0);
    EXPECT_EQ(t.FrameCount(), 2);
}

TEST(World, ChildrenMadeUnderADyingObjectAreDestroyedToo) {
    TestSupport::TempFolder dir;
    Context ctx(Options(dir.Path(), 1));
    struct Spawner : Component {
        // Makes a child while its parent is already being destroyed.
        void OnDestroy() override { GetContext().CreateGameObject("Late", &transform()); }
    };
    GameObject& parent = ctx.CreateGameObject("Parent");
    parent.AddComponent<Spawner>();
    ctx.Destroy(parent);
    ctx.Step();
    EXPECT_EQ(ctx.Find("Late"), nullptr);
    // Find goes by name; the count shows that no object stays behind under another one.
    EXPECT_EQ(ctx.Objects().ObjectCount(), 0u);
}
