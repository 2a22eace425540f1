/*
 * Checks the registry that holds one shared instance per type for the current engine context. Add
 * stores an instance under its run-time type and then initialises it, refusing a duplicate or a
 * null pointer with false; Get returns the stored pointer, or null when the type is absent. The
 * fixture's engine supplies the context that owns the registry, so it has to exist before the
 * first Add, and shutting it down releases what was stored.
 */
#include "core/InstanceBox.hpp"

#include <gtest/gtest.h>

#include "core/DataGameSession.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using Common::InstanceBox;

namespace {

// Counts the calls instead of setting a flag, so a second initialisation of the same instance
// would show up as well.
struct Counted : Common::IInitializeable {
    int initialized = 0;
    void Initialize() override { ++initialized; }
};

// The virtual destructor makes the type polymorphic, which is what allows a Derived held through a
// Base pointer to be recognised at run time.
struct Base {
    virtual ~Base() = default;
    int id = 0;
};
struct Derived : Base {};

// Registers another instance from its own initialisation.
struct Chained : Common::IInitializeable {
    // This Add runs while the Add that stored the Chained object is still in progress, so the
    // registry must tolerate being changed during initialisation.
    void Initialize() override { InstanceBox::Add(std::make_shared<Lumenrun::DataGameSession>()); }
};

class InstanceBoxTest : public ::testing::Test {
protected:
    TestSupport::HeadlessEngine engine;
};

}  // namespace

TEST_F(InstanceBoxTest, SecondInstanceOfATypeIsRefusedWithAWarning) {
    auto first = std::make_shared<Lumenrun::DataGameSession>();
    auto second = std::make_shared<Lumenrun::DataGameSession>();
    Engine::LogCapture log(true);
    EXPECT_TRUE(InstanceBox::Add(first));
    EXPECT_FALSE(InstanceBox::Add(second));
    EXPECT_EQ(InstanceBox::Get<Lumenrun::DataGameSession>(), first);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "An item with the same key has already been added"));
}

TEST_F(InstanceBoxTest, InitializesOnlyStoredInstances) {
    auto first = std::make_shared<Counted>();
    auto refused = std::make_shared<Counted>();
    Engine::LogCapture log(true);
    InstanceBox::Add(first);
    InstanceBox::Add(refused);
    EXPECT_EQ(first->initialized, 1);
    EXPECT_EQ(refused->initialized, 0);
}

TEST_F(InstanceBoxTest, KeyedByRunTimeTypeAndReleasedWithTheContext) {
    std::shared_ptr<Base> asBase = std::make_shared<Derived>();
    asBase->id = 5;
    EXPECT_TRUE(InstanceBox::Add(asBase));
    // The pointer passed in was a shared_ptr<Base>, yet the entry is found under Derived and not
    // under Base.
    ASSERT_NE(InstanceBox::Get<Derived>(), nullptr);
    EXPECT_EQ(InstanceBox::Get<Derived>()->id, 5);
    EXPECT_EQ(InstanceBox::Get<Base>(), nullptr);
    EXPECT_EQ(InstanceBox::Get<Counted>(), nullptr);

    // A weak pointer does not keep the object alive. Once asBase is reset the registry holds the
    // last owning reference, so expiry shows that Shutdown let go of it.
    const std::weak_ptr<Base> stored = asBase;
    asBase.reset();
    engine.Shutdown();
    EXPECT_TRUE(stored.expired());
    TestSupport::HeadlessEngine next;
    EXPECT_EQ(InstanceBox::Get<Derived>(), nullptr);
}

TEST_F(InstanceBoxTest, InitializeMayRegisterMoreAndNullIsRefused) {
    EXPECT_TRUE(InstanceBox::Add(std::make_shared<Chained>()));
    EXPECT_NE(InstanceBox::Get<Lumenrun::DataGameSession>(), nullptr);
    Engine::LogCapture log(true);
    EXPECT_FALSE(InstanceBox::Add(std::shared_ptr<Counted>()));
    EXPECT_EQ(InstanceBox::Get<Counted>(), nullptr);
}
