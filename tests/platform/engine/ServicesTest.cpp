/*
 * Checks the registry that hands out engine services, which holds at most one instance per exact
 * type. An instance is either shared through Add, built in place by GetOrCreate, or borrowed
 * through Register for as long as the returned registration lives. The first two tests use a bare
 * Services; the later ones need a headless engine, so that components, frame steps and teardown
 * take part. The last test covers which context counts as current when two are alive.
 */
#include "platform/engine/Services.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Context.hpp"
#include "support/Headless.hpp"

using Engine::Services;

namespace {

struct Widget {
    int id = 0;
};
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

// Records its destruction and whether the older service was still registered then.
struct Recorded {
    // Must be set before the object dies and must outlive it, since the destructor writes through
    // it without a null check.
    std::vector<std::string>* log = nullptr;
    std::string name;
    virtual ~Recorded() {
        // TryCurrent gives null when no context is alive, where Current throws; an exception
        // leaving a destructor would end the program.
        Engine::Context* current = Engine::Context::TryCurrent();
        const bool olderFound = current != nullptr && current->Services().Find<Widget>() != nullptr;
        log->push_back(name + (olderFound ? " saw the widget" : " alone"));
    }
};
struct First : Recorded {};
struct Second : Recorded {};

// Uses a service while it is destroyed.
struct ServiceUser : Engine::Component {
    std::vector<std::string>* log = nullptr;
    void OnDestroy() override {
        log->push_back(GetContext().Services().Find<First>() != nullptr ? "component saw First"
                                                                        : "component alone");
    }
};

// Registers itself while it is alive.
struct SelfRegistered : Engine::Component {
    Engine::ServiceRegistration registration;
    void Awake() override { registration = GetContext().Services().Register<SelfRegistered>(*this); }
    // Ends the borrow as part of destruction, so the registry does not depend on when the
    // component's memory is freed.
    void OnDestroy() override { registration.Reset(); }
};

}  // namespace

TEST(Services, AMissingServiceFailsNamingItsType) {
    Services services;
    EXPECT_EQ(services.Find<Widget>(), nullptr);
    try {
        services.Get<Widget>();
        FAIL() << "no exception";
    } catch (const Engine::MissingService& e) {
        EXPECT_NE(std::string(e.what()).find("(anonymous namespace)::Widget"), std::string::npos) << e.what();
    }
    services.GetOrCreate<Widget>().id = 4;
    EXPECT_EQ(services.Get<Widget>().id, 4);
    // With a Widget already present, GetOrCreate returns that one instead of building another.
    EXPECT_EQ(&services.GetOrCreate<Widget>(), services.Find<Widget>());
}

TEST(Services, OneInstancePerExactType) {
    Services services;
    auto first = std::make_shared<Widget>();
    EXPECT_TRUE(services.Add(first));
    EXPECT_FALSE(services.Add(std::make_shared<Widget>()));
    // An empty pointer is refused and must leave no entry behind, or adding a real Derived below
    // would fail.
    EXPECT_FALSE(services.Add(std::shared_ptr<Derived>()));
    Widget borrowed;
    EXPECT_FALSE(services.Register(borrowed));
    EXPECT_EQ(services.Find<Widget>(), first.get());

    // Exact types: a Derived is not found as its Base, nor the other way round.
    EXPECT_TRUE(services.Add(std::make_shared<Derived>()));
    EXPECT_EQ(services.Find<Base>(), nullptr);
    Base base;
    // The returned registration is a temporary: it is true inside the check and ends with this
    // statement. Of Widget, Derived and Base, the first two are left to be counted.
    EXPECT_TRUE(services.Register(base));
    EXPECT_NE(services.Find<Derived>(), nullptr);
    EXPECT_EQ(services.Count(), 2u) << "the registration above was dropped at once";
}

TEST(Services, ABorrowedServiceStaysWhileItsRegistrationLives) {
    TestSupport::HeadlessEngine engine;
    Engine::GameObject& a = engine->CreateGameObject("A");
    auto& first = a.AddComponent<SelfRegistered>();
    EXPECT_EQ(engine->Services().Find<SelfRegistered>(), &first);
    auto& second = engine->CreateGameObject("B").AddComponent<SelfRegistered>();
    EXPECT_FALSE(second.registration) << "refused while the first is registered";
    engine->Destroy(a);
    engine.Step();
    EXPECT_EQ(engine->Services().Find<SelfRegistered>(), nullptr);
    // Zero also shows that the refused second component was not kept waiting to take the free
    // place.
    EXPECT_EQ(engine->Services().Count(), 0u);
}

TEST(Services, ReleasedNewestFirstAfterTheWorld) {
    std::vector<std::string> log;
    {
        TestSupport::HeadlessEngine engine;
        Services& services = engine->Services();
        services.Add(std::make_shared<Widget>());
        auto first = std::make_shared<First>();
        first->log = &log;
        first->name = "First";
        services.Add(first);
        auto second = std::make_shared<Second>();
        second->log = &log;
        second->name = "Second";
        services.Add(second);
        engine->CreateGameObject("User").AddComponent<ServiceUser>().log = &log;
        // With the test's own references gone, the registry holds the last ones, so the empty log
        // proves that it shares ownership.
        first.reset();
        second.reset();
        EXPECT_TRUE(log.empty());
    }
    // The component goes first, while the services are still there. Second, the newest, follows,
    // then First, and Widget outlasts both; releasing the oldest first would log "First alone".
    EXPECT_EQ(log, (std::vector<std::string>{"component saw First", "Second saw the widget",
                                             "First saw the widget"}));
}

TEST(Context, CurrentIsTheNewestLiveContextOrItsOwnWhileItSteps) {
    EXPECT_EQ(Engine::Context::TryCurrent(), nullptr);
    EXPECT_THROW(Engine::Context::Current(), std::logic_error);
    struct Probe : Engine::Component {
        Engine::Context* seen = nullptr;
        void Update() override { seen = &Engine::Context::Current(); }
    };
    auto a = std::make_unique<TestSupport::HeadlessEngine>();
    auto b = std::make_unique<TestSupport::HeadlessEngine>();
    // The first star reaches the HeadlessEngine, the second the Context inside it.
    EXPECT_EQ(&Engine::Context::Current(), &**b);
    Probe& probe = (*a)->CreateGameObject("Probe").AddComponent<Probe>();
    a->Step();
    // The probe ran inside a's step, so it saw a although b is newer.
    EXPECT_EQ(probe.seen, &**a);
    EXPECT_EQ(&Engine::Context::Current(), &**b) << "back to the newest after the step";
    a.reset();  // out of order
    EXPECT_EQ(&Engine::Context::Current(), &**b);
    b.reset();
    EXPECT_EQ(Engine::Context::TryCurrent(), nullptr);
}
