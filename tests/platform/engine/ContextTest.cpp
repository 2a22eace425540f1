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
    EXPECT_TRUE(std::filesystem::exists(folder / Preferences::FileName));
    Context second(Options(folder, 1));
    EXPECT_EQ(second.Prefs().GetString("lastLoadedScene"), "Menu");
    EXPECT_THROW(Context(Options({}, 1)), std::invalid_argument);
}

TEST(Context, FixedFramesAndSeedMakeRunsReproducible) {
    TestSupport::TempFolder dir;
    auto run = [&](uint64_t seed) {
        Context ctx(Options(dir.Path(), seed));
        std::vector<int32_t> draws;
        ctx.Scenes().Register("S", [&](Context& c) {
            struct Drawer : Component {
                std::vector<int32_t>* out = nullptr;
                void Update() override { out->push_back(GetContext().Rng().Range(0, 1000)); }
            };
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
