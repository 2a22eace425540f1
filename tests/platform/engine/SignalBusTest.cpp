/*
 * Checks the bus that passes a sent value to the receivers subscribed for its exact type before
 * Send returns. A receiver is identified by an address: either an owner pointer given along with a
 * function, or an IReceive object. The tests cover order and duplicates, changes made from inside
 * a handler, a handler that throws, and components destroyed while registered.
 */
#include "platform/engine/SignalBus.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using namespace Engine;

namespace {
struct Ping {
    int value = 0;
};
struct Pong {};
struct Unheard {};

class TwoTypes : public IReceive<Ping>, public IReceive<Pong> {
public:
    std::vector<std::string> got;
    void HandleSignal(const Ping& p) override { got.push_back("ping" + std::to_string(p.value)); }
    void HandleSignal(const Pong&) override { got.push_back("pong"); }
};
}  // namespace

TEST(SignalBus, DeliversSynchronouslyInRegistrationOrderPerExactType) {
    SignalBus bus;
    std::vector<std::string> log;
    // Their values are never read; the addresses alone serve as owners.
    int a, b;
    bus.Subscribe<Ping>(&a, [&](const Ping& p) { log.push_back("a" + std::to_string(p.value)); });
    bus.Subscribe<Ping>(&b, [&](const Ping& p) { log.push_back("b" + std::to_string(p.value)); });
    // Same owner and same type as the first subscription, so this one is ignored and the first
    // handler stays.
    bus.Subscribe<Ping>(&a, [&](const Ping&) { log.push_back("duplicate"); });
    TwoTypes both;
    bus.Register<Ping>(both);
    bus.Register<Pong>(both);
    bus.Send(Ping{7});
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7"}));
    EXPECT_EQ(both.got, (std::vector<std::string>{"ping7"}));
    bus.Send(Pong{});
    EXPECT_EQ(both.got, (std::vector<std::string>{"ping7", "pong"}));
    bus.Send(Unheard{});  // nobody: nothing happens
    EXPECT_EQ(bus.ReceiverCount<Unheard>(), 0u);
    // Removes one type at a time: the Pong registration of the same object stays until
    // UnregisterAll.
    bus.Unregister<Ping>(both);
    bus.Send(Ping{1});
    EXPECT_EQ(both.got.size(), 2u);
    bus.UnregisterAll(&both);
    bus.Send(Pong{});
    EXPECT_EQ(both.got.size(), 2u);
    EXPECT_EQ(bus.ReceiverCount<Ping>(), 2u);
}

TEST(SignalBus, ChangesDuringASend) {
    SignalBus bus;
    std::vector<std::string> log;
    int first, second, third, late;
    bus.Subscribe<Ping>(&first, [&](const Ping& p) {
        log.push_back("first");
        if (p.value == 0) {
            bus.Subscribe<Ping>(&late, [&](const Ping&) { log.push_back("late"); });
            bus.Unsubscribe<Ping>(&third);  // a later receiver, removed before its turn
            bus.Unsubscribe<Ping>(&first);  // itself
            bus.Send(Ping{1});              // nested: delivered at once, to the current receivers
        }
    });
    bus.Subscribe<Ping>(&second, [&](const Ping& p) { log.push_back("second" + std::to_string(p.value)); });
    bus.Subscribe<Ping>(&third, [&](const Ping&) { log.push_back("third"); });
    bus.Send(Ping{0});
    // The nested Ping{1} reaches second and late and finishes first. The outer Ping{0} then goes
    // on to second, passes over the removed third, and leaves out late, which joined after that
    // send had begun.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second1", "late", "second0"}));
    log.clear();
    bus.Send(Ping{2});
    EXPECT_EQ(log, (std::vector<std::string>{"second2", "late"}));
}

TEST(SignalBus, ThrowingHandlerIsLoggedAndOthersStillReceive) {
    SignalBus bus;
    LogCapture capture(true);
    int a, b, got = 0;
    // Subscribed ahead of the counting handler, so an exception that left Send would keep got at
    // 0.
    bus.Subscribe<Ping>(&a, [](const Ping&) { throw std::runtime_error("handler broke"); });
    bus.Subscribe<Ping>(&b, [&](const Ping&) { ++got; });
    bus.Send(Ping{});
    EXPECT_EQ(got, 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "handler broke"));
}

TEST(SignalBus, DestroyedComponentsAreUnregistered) {
    TestSupport::HeadlessEngine engine;
    struct Listener : Component, IReceive<Ping> {
        int* got = nullptr;
        void HandleSignal(const Ping&) override { ++*got; }
    };
    int got = 0;
    GameObject& o = engine->CreateGameObject("L");
    auto& l = o.AddComponent<Listener>();
    l.got = &got;
    engine->Signals().Register<Ping>(l);
    engine->Signals().Send(Ping{});
    engine->Destroy(o);
    engine.Step();
    // Nothing unregistered the listener by hand. The count staying at 1 shows that destroying its
    // object took it off the bus, which would otherwise call into a dead component.
    engine->Signals().Send(Ping{});
    EXPECT_EQ(got, 1);
    EXPECT_EQ(engine->Signals().ReceiverCount<Ping>(), 0u);
}
