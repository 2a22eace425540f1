#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "support/Headless.hpp"

using Common::Tools;

namespace {

class Host : public Engine::Component {};

}  // namespace

TEST(ToolsRandom, ChanceBoundsAndClamping) {
    TestSupport::HeadlessEngine engine;
    Tools::SeedRandom(99);
    int quarter = 0;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_FALSE(Tools::Chance(0.0f));
        EXPECT_FALSE(Tools::Chance(-2.0f));
        EXPECT_FALSE(Tools::Chance(NAN));
        if (Tools::Chance(0.25f)) ++quarter;
    }
    EXPECT_NEAR(quarter / 20000.0, 0.25, 0.02);
    int ones = 0;
    for (int i = 0; i < 1000; ++i) ones += Tools::Chance(1.0f) + Tools::Chance(5.0f);
    EXPECT_EQ(ones, 2000);  // with this seed no draw is exactly 1
}

TEST(ToolsRandom, IntegerDrawsExcludeTheMaximum) {
    TestSupport::HeadlessEngine engine;
    Tools::SeedRandom(7);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Tools::RandomRange(-1, 2));
    EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1}));
    EXPECT_EQ(Tools::RandomRange(3, 3), 3);
}

TEST(ToolsRandom, SeedReproducesAndEveryDrawIsTheCurrentContexts) {
    auto draws = [] {
        std::vector<int32_t> out;
        for (int i = 0; i < 50; ++i) out.push_back(Tools::RandomRange(0, 1000));
        return out;
    };
    TestSupport::HeadlessEngine a(0.25, 5);
    EXPECT_EQ(&Tools::Random(), &a->Rng());
    const auto fromA = draws();
    Tools::SeedRandom(42);
    const auto seeded = draws();
    Tools::SeedRandom(42);
    EXPECT_EQ(draws(), seeded);

    // A newer context's generator, seeded by that context's seed, serves the draws while it lives;
    // the older context's is left as it was.
    {
        TestSupport::HeadlessEngine b(0.25, 5);
        EXPECT_EQ(&Tools::Random(), &b->Rng());
        EXPECT_EQ(draws(), fromA);
    }
    EXPECT_EQ(&Tools::Random(), &a->Rng());
    Engine::Random reference(42);
    for (int i = 0; i < 50; ++i) reference.Range(0, 1000);  // the draws after the second seed
    std::vector<int32_t> next;
    for (int i = 0; i < 50; ++i) next.push_back(reference.Range(0, 1000));
    EXPECT_EQ(draws(), next);
}

TEST(ToolsRoutines, TimerWaitsScaledGameTimeAndNextFrameTheFrameEnd) {
    TestSupport::HeadlessEngine engine(0.25);
    Host& host = engine->CreateGameObject("Host").AddComponent<Host>();
    std::vector<std::string> events;
    auto frame = [&] { return std::to_string(engine->GetTime().FrameCount()); };
    Tools::StartTimer(host, 1.0f, [&] { events.push_back("timer@" + frame()); });
    Tools::NextFrame(host, [&] { events.push_back("end@" + frame()); });
    EXPECT_TRUE(events.empty());
    engine.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"end@1"}));
    engine->GetTime().SetTimeScale(0.5);
    engine.Step(8);
    EXPECT_EQ(events, (std::vector<std::string>{"end@1", "timer@7"}));
}

TEST(ToolsRoutines, TimerStopsWithItsComponent) {
    TestSupport::HeadlessEngine engine(0.25);
    Host& host = engine->CreateGameObject("Host").AddComponent<Host>();
    bool fired = false;
    Tools::StartTimer(host, 0.5f, [&] { fired = true; });
    host.SetEnabled(false);
    engine.Step(4);
    EXPECT_FALSE(fired);
}
