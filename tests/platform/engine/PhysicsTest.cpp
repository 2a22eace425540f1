/*
 * Checks trigger contacts between box colliders, and the world bounds they are computed from. Each
 * object made by World3 has a collider and a Toucher, which records who was told about whom; a
 * step of the engine finds the overlaps and makes the calls. Tests move or switch colliders
 * between steps and compare the calls collected since the last Take. The order within the list
 * matters, as it shows which side is told first.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Physics.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

using Calls = std::vector<std::string>;

// Records "<own object>><other object>" for every contact call.
class Toucher : public Component, public ITriggerHandler {
public:
    explicit Toucher(Calls& calls) : calls_(&calls) {}
    // Called after the contact is recorded, so a hook that throws or disables something still
    // leaves its own call in the list.
    std::function<void(Collider&)> then;
    void OnTriggerEnter(Collider& other) override {
        calls_->push_back(gameObject().Name() + ">" + other.gameObject().Name());
        if (then) then(other);
    }

private:
    Calls* calls_;
};

struct Box {
    GameObject* object;
    BoxCollider* collider;
    Toucher* toucher;
};

struct World3 {
    HeadlessEngine engine;
    Calls calls;

    // The position is in world space even when a parent is given. The returned pointers refer to
    // objects held by the engine, so they must not be used after their object is destroyed.
    Box Make(const std::string& name, Vector3 position, bool trigger, Transform* parent = nullptr) {
        GameObject& o = engine->CreateGameObject(name, parent);
        o.transform().SetPosition(position);
        auto& c = o.AddComponent<BoxCollider>();
        c.IsTrigger = trigger;
        auto& t = o.AddComponent<Toucher>(calls);
        return {&o, &c, &t};
    }
    Calls Take() {
        Calls out;
        out.swap(calls);
        return out;
    }
};

}  // namespace

TEST(Physics, StartsTouchingOncePerNewOverlapOnBothSides) {
    World3 w;
    Box hero = w.Make("Hero", {0, 0, -5}, true);
    w.Make("Orb", {0, 0, 0}, false);
    w.engine.Step();
    EXPECT_TRUE(w.Take().empty());

    // The default boxes are one unit wide: centres 0.5 apart overlap, while the 5 units before did
    // not.
    hero.object->transform().SetPosition({0, 0, -0.5f});
    w.engine.Step();
    EXPECT_EQ(w.Take(), (Calls{"Hero>Orb", "Orb>Hero"}));
    hero.object->transform().SetPosition({0.2f, 0, 0});
    w.engine.Step(3);
    EXPECT_TRUE(w.Take().empty()) << "still touching: no new call";

    hero.object->transform().SetPosition({0, 0, 3});
    w.engine.Step();
    // The contact must be forgotten on separation, or the next touch would count as a continued
    // one and give no call.
    EXPECT_EQ(w.engine->GetPhysics().ContactCount(), 0u);
    hero.object->transform().SetPosition({0, 0, 1});  // faces in contact
    w.engine.Step();
    EXPECT_EQ(w.Take(), (Calls{"Hero>Orb", "Orb>Hero"}));
}

TEST(Physics, TwoPlainCollidersAndCollidersOfOneObjectNeverTouch) {
    World3 w;
    w.Make("A", {0, 0, 0}, false);
    // A and B overlap, but neither is a trigger, and a contact needs at least one.
    w.Make("B", {0, 0, 0.5f}, false);
    Box c = w.Make("C", {5, 0, 0}, true);
    // The second collider lies in the same place as C's trigger, so only the rule about one shared
    // object keeps them from touching. C stands 5 units off to stay clear of A and B.
    c.object->AddComponent<BoxCollider>();
    w.engine.Step();
    EXPECT_TRUE(w.Take().empty());
}

TEST(Physics, DisabledOrInactiveCollidersGiveNoCalls) {
    World3 w;
    Box hero = w.Make("Hero", {0, 0, 0}, true);
    Box orb = w.Make("Orb", {0, 0, 0}, false);
    GameObject& parent = w.engine->CreateGameObject("Parent");
    w.Make("Child", {0, 0, 0}, false, &parent.transform());
    parent.SetActive(false);
    orb.collider->SetEnabled(false);
    w.engine.Step(2);
    // Orb is out by its own switch and Child by its inactive parent, so the hero has no partner
    // although all three share one place.
    EXPECT_TRUE(w.Take().empty());

    orb.collider->SetEnabled(true);
    w.engine.Step();
    EXPECT_EQ(w.Take(), (Calls{"Hero>Orb", "Orb>Hero"}));
    // Leaving ends the contact: enabled again while overlapping, it touches anew.
    hero.collider->SetEnabled(false);
    // This step with the hero switched off lets the contact end. Switching off and on between two
    // steps would not test that.
    w.engine.Step();
    hero.collider->SetEnabled(true);
    w.engine.Step();
    // Re-enabling puts the hero's collider behind Orb's in the order, so Orb is now told first.
    EXPECT_EQ(w.Take(), (Calls{"Orb>Hero", "Hero>Orb"})) << "the hero joined last";

    parent.SetActive(true);
    w.engine.Step();
    // Child joins after the hero and is told second. The standing contact with Orb gives no new
    // call.
    EXPECT_EQ(w.Take(), (Calls{"Hero>Child", "Child>Hero"}));
}

TEST(Physics, AColliderDisabledDuringTheCallsGetsNoMoreCalls) {
    World3 w;
    Box hero = w.Make("Hero", {0, 0, 0}, true);
    w.Make("Orb1", {0, 0, 0.5f}, false);
    w.Make("Orb2", {0, 0, -0.5f}, false);
    hero.toucher->then = [](Collider& other) { other.SetEnabled(false); };
    w.engine.Step();
    // Each orb's collider is disabled by the hero's handler before the orb's own turn, so
    // Orb1>Hero and Orb2>Hero are missing. The hero's own second contact is not affected.
    EXPECT_EQ(w.Take(), (Calls{"Hero>Orb1", "Hero>Orb2"}));
    w.engine.Step();
    EXPECT_TRUE(w.Take().empty());
}

TEST(Physics, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    LogCapture log(true);
    World3 w;
    Box hero = w.Make("Hero", {0, 0, 0}, true);
    w.Make("Orb", {0, 0, 0}, false);
    hero.toucher->then = [](Collider&) { throw std::runtime_error("broken pick-up"); };
    w.engine.Step();
    // The exception ends only the hero's call; Orb, the other side of the same contact, is still
    // told.
    EXPECT_EQ(w.Take(), (Calls{"Hero>Orb", "Orb>Hero"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken pick-up"));
}

TEST(Physics, WorldBoundsFollowParentScaleAndRotation) {
    HeadlessEngine engine;
    GameObject& parent = engine->CreateGameObject("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = engine->CreateGameObject("Child", &parent.transform());
    child.transform().SetLocalPosition({1, 0, 0});
    child.transform().SetLocalEulerAngles({0, 90, 0});
    auto& box = child.AddComponent<BoxCollider>();
    box.Size = {4, 1, 1};
    box.Center = {0, 0.5f, 0};
    Bounds b = box.WorldBounds();
    // Centre at (12, 1, 0); the 4 wide box, doubled and turned about y, spans z.
    EXPECT_NEAR(b.Min.x, 11, 1e-4);
    // The parent's scale of 2 gives a half width of 1 * 2 / 2 = 1 in x and y, and 4 * 2 / 2 = 4
    // along the turned side.
    EXPECT_NEAR(b.Max.x, 13, 1e-4);
    EXPECT_NEAR(b.Min.y, 0, 1e-4);
    EXPECT_NEAR(b.Max.y, 2, 1e-4);
    EXPECT_NEAR(b.Min.z, -4, 1e-4);
    EXPECT_NEAR(b.Max.z, 4, 1e-4);
}
