/*
 * Checks coroutine routines run by the engine: what each kind of wait resumes on, and how routines
 * nest, stop, fail and end with their component. A routine runs inside StartRoutine up to its
 * first wait, and later engine steps resume it. Fixture fixes the step at a quarter second and
 * stamps marks with the frame number, so waits can be checked as exact frames.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

class Host : public Component {
public:
    std::vector<std::string>* events = nullptr;

protected:
    // Writes only when a test has set the list, so that tests which do not compare against
    // LateUpdate see no "late" entries.
    void LateUpdate() override {
        if (events) events->push_back("late");
    }
};

struct Fixture {
    std::vector<std::string> ev;
    HeadlessEngine engine{0.25};
    // Members are built in declaration order, so the engine must stay declared above host, whose
    // initialiser already uses it.
    Host& host = engine->CreateGameObject("Host").AddComponent<Host>();
    int64_t Frame() { return engine->GetTime().FrameCount(); }
    void Mark(const std::string& what) { ev.push_back(what + "@" + std::to_string(Frame())); }
};

}  // namespace

TEST(Routine, WaitsInGameAndRealTime) {
    Fixture f;
    // The fixture comes in as a parameter because a coroutine keeps its parameters in its own
    // frame, whereas captures stay in the lambda object and are lost with it.
    auto gameWait = [](Fixture& fx) -> Routine {
        fx.Mark("start");
        co_await WaitForSeconds(1.0);
        fx.Mark("game 1s");
        co_await WaitForSeconds(0);
        fx.Mark("zero");
    };
    auto realWait = [](Fixture& fx) -> Routine {
        co_await WaitForRealSeconds(1.0);
        fx.Mark("real 1s");
    };
    f.host.StartRoutine(gameWait(f));
    f.host.StartRoutine(realWait(f));
    // No step has been made yet: the body ran inside StartRoutine as far as its first wait.
    EXPECT_EQ(f.ev, (std::vector<std::string>{"start@0"}));
    f.engine->GetTime().SetTimeScale(0.5);  // game time runs at half speed; real time does not
    // Each step is 0.25 s of real time and 0.125 s of game time at half speed, so one second is up
    // after 4 steps and after 8.
    f.engine.Step(8);
    EXPECT_EQ(f.ev, (std::vector<std::string>{"start@0", "real 1s@4", "game 1s@8"}));
    f.engine.Step();
    // A wait of zero seconds still gives up the current frame.
    EXPECT_EQ(f.ev.back(), "zero@9");
}

TEST(Routine, NextFrameEndOfFrameAndConditions) {
    Fixture f;
    f.host.events = &f.ev;
    bool go = false;
    auto r = [](Fixture& fx, bool& flag) -> Routine {
        co_await NextFrame();
        fx.Mark("next");
        co_await EndOfFrame();
        fx.Mark("end");
        co_await WaitUntil([&flag] { return flag; });
        fx.Mark("until");
        co_await WaitWhile([&flag] { return flag; });
        fx.Mark("while");
    };
    f.host.StartRoutine(r(f, go));
    f.engine.Step();
    // Within one frame, NextFrame resumes before LateUpdate and EndOfFrame after it.
    EXPECT_EQ(f.ev, (std::vector<std::string>{"next@1", "late", "end@1"}));
    // Frames 2 and 3 poll a false flag and add only their "late" entries.
    f.engine.Step(2);
    go = true;
    f.engine.Step();
    // WaitWhile began in frame 4 with the flag true. Clearing it lets the routine go on in frame
    // 5, ahead of that frame's LateUpdate.
    go = false;
    f.engine.Step();
    EXPECT_EQ(f.ev, (std::vector<std::string>{"next@1", "late", "end@1", "late", "late", "until@4", "late",
                                              "while@5", "late"}));
}

TEST(Routine, NestedRoutinesAndExternalWake) {
    Fixture f;
    RoutineWaker waker;
    auto inner = [](Fixture& fx) -> Routine {
        fx.Mark("inner");
        co_await NextFrame();
        fx.Mark("inner done");
    };
    auto outer = [&inner](Fixture& fx, RoutineWaker& w) -> Routine {
        // Awaiting a routine runs it at once, hence inner@0, and the outer one goes on in the
        // frame in which the inner one ends, hence outer@1.
        co_await inner(fx);
        fx.Mark("outer");
        // The callback receives the waker when the wait begins. Moving it out to the test is what
        // allows the wake to come from outside the routine.
        co_await ExternalWait([&w](RoutineWaker given) { w = std::move(given); });
        fx.Mark("woken");
    };
    RoutineId id = f.host.StartRoutine(outer(f, waker));
    f.engine.Step(3);
    EXPECT_TRUE(waker.Pending());
    EXPECT_TRUE(f.engine->Routines().IsRunning(id));
    // Waking does not resume the routine on the spot. It continues in the next step, so its mark
    // carries frame 4 rather than 3.
    waker.Wake();
    waker.Wake();  // a second wake of the same wait changes nothing
    f.engine.Step();
    EXPECT_FALSE(waker.Pending());
    EXPECT_FALSE(f.engine->Routines().IsRunning(id));
    EXPECT_EQ(f.ev, (std::vector<std::string>{"inner@0", "inner done@1", "outer@1", "woken@4"}));
}

TEST(Routine, StopsWithItsComponentAndOnRequest) {
    Fixture f;
    int ticks = 0;
    auto forever = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await NextFrame();
        }
    };
    // A local of the coroutine: its destructor shows when the coroutine's frame is really freed,
    // not just taken off the list.
    struct Probe {
        bool* destroyed;
        ~Probe() { *destroyed = true; }
    };
    bool frameFreed = false;
    auto holding = [](bool& freed) -> Routine {
        Probe p{&freed};
        // Far longer than the test runs, so the routine can end only by being stopped.
        co_await WaitForSeconds(100);
    };
    RoutineId a = f.host.StartRoutine(forever(ticks));
    f.host.StartRoutine(holding(frameFreed));
    f.engine.Step(2);
    // One tick inside StartRoutine and one for each of the two steps.
    EXPECT_EQ(ticks, 3);
    f.host.SetEnabled(false);  // disabling stops every routine of the component at once
    EXPECT_FALSE(f.engine->Routines().IsRunning(a));
    EXPECT_TRUE(frameFreed);
    f.engine.Step(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(f.engine->Routines().Count(), 0u);

    // Not active: refused.
    LogCapture capture(true);
    // The refused start gives an id that tests as false, besides the warning checked below.
    EXPECT_FALSE(f.host.StartRoutine(forever(ticks)));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);

    f.host.SetEnabled(true);
    RoutineId b = f.host.StartRoutine(forever(ticks));
    f.host.StopRoutine(b);
    EXPECT_FALSE(f.engine->Routines().IsRunning(b));
    f.host.StartRoutine(forever(ticks));
    // Destroying the object also ends its routines, here with the end of the frame.
    f.engine->Destroy(f.host.gameObject());
    f.engine.Step();
    EXPECT_EQ(f.engine->Routines().Count(), 0u);
}

TEST(Routine, StoppingItselfEndsAtItsNextWait) {
    Fixture f;
    int after = 0;
    auto selfStop = [](Host& h, int& n) -> Routine {
        co_await NextFrame();
        h.StopAllRoutines();
        ++n;  // still runs: the routine ends when it next suspends
        co_await NextFrame();
        ++n;
    };
    f.host.StartRoutine(selfStop(f.host, after));
    f.engine.Step(3);
    // The increment after the stop counts, the one after the next wait is never reached.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(f.engine->Routines().Count(), 0u);
}

TEST(Routine, ThrowingRoutineIsLoggedAndOthersGoOn) {
    Fixture f;
    LogCapture capture(true);
    int ticks = 0;
    auto bad = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("routine broke");
    };
    // The failure of the inner routine passes through the one awaiting it and ends both.
    auto badChild = [&bad]() -> Routine { co_await bad(); };
    auto badCondition = []() -> Routine {
        co_await WaitUntil([]() -> bool { throw std::runtime_error("condition broke"); });
    };
    auto good = [](int& n) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame();
            ++n;
        }
    };
    f.host.StartRoutine(bad());
    f.host.StartRoutine(badChild());
    f.host.StartRoutine(badCondition());
    f.host.StartRoutine(good(ticks));
    f.engine.Step(4);
    EXPECT_EQ(ticks, 3);
    // One error each for bad, badChild and badCondition: a failure in a nested routine is logged
    // once, not once per level.
    EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "routine broke"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "condition broke"));
    EXPECT_EQ(f.engine->Routines().Count(), 0u);
    // A failed routine leaves its component enabled, so other routines on it keep running.
    EXPECT_TRUE(f.host.IsActiveAndEnabled());
}

TEST(Routine, ManyGameTimeWaitsResumeInDueOrder) {
    Fixture f;
    std::vector<int> order;
    auto waiter = [](std::vector<int>& out, int n, double s) -> Routine {
        co_await WaitForSeconds(s);
        out.push_back(n);
    };
    const std::vector<double> delays{2.0, 0.5, 1.0, 0.5, 3.0};
    for (int i = 0; i < static_cast<int>(delays.size()); ++i)
        f.host.StartRoutine(waiter(order, i, delays[i]));
    // At 0.25 s a step the delays fall due in steps 8, 2, 4, 2 and 12. Four steps release numbers
    // 1, 3 and 2, with the equal delays in the order they were started.
    f.engine.Step(4);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
    f.engine.Step(8);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
}

TEST(Routine, StartedFromAwakeRunsUnlessAwakeSwitchesTheComponentOff) {
    struct Starter : Component {
        int ticks = 0;
        bool disableInAwake = false;
        Routine Tick() {
            for (;;) {
                co_await NextFrame();
                ++ticks;
            }
        }
        void Awake() override {
            StartRoutine(Tick());
            // Comes after the start on purpose: the routine already exists and has to be stopped
            // by the disabling.
            if (disableInAwake) SetEnabled(false);
        }
    };
    HeadlessEngine engine;
    Starter* kept = nullptr;
    Starter* off = nullptr;
    engine->Instantiate(Template("T", [&](GameObject& root) {
        kept = &root.AddComponent<Starter>();
        off = &root.AddComponent<Starter>();
        // Set after AddComponent, yet in time, because a template calls Awake only once its
        // builder has returned.
        off->disableInAwake = true;
    }));
    engine.Step(3);
    // The tick follows the wait, so starting adds none and each of the three steps adds one.
    EXPECT_EQ(kept->ticks, 3);
    EXPECT_EQ(off->ticks, 0);
    EXPECT_EQ(engine->Routines().Count(), 1u);
}
