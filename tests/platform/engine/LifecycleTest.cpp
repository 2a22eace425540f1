/*
 * Checks the exact order of component lifecycle calls on a headless engine, then object lookup and
 * transform arithmetic. Recorder components append each call to one Events list owned by the test,
 * and Take empties that list so that an expectation covers only what happened since the previous
 * one. Tests that keep such a list declare it before the engine, so it outlives the components
 * that write to it. Expected lists are compared whole, so an extra, missing or reordered call
 * fails the test.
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

using Events = std::vector<std::string>;

// Records every lifecycle call as "<object>:<call>".
class Recorder : public Component {
public:
    // Only a pointer to the list is kept, so the list must outlive the component.
    explicit Recorder(Events& events) : events_(&events) {}
    // Lets a test act from inside a running frame, for example to spawn or destroy objects in the
    // middle of the updates.
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;

protected:
    void Awake() override {
        Add("Awake");
        // The hook runs after the call is recorded, so events caused by the hook appear behind
        // this component's own Awake.
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void Update() override {
        Add("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

private:
    // The name is read at the time of the call, so the OnDestroy entry depends on the owning
    // object still being alive then.
    void Add(const char* what) { events_->push_back(gameObject().Name() + ":" + what); }
    Events* events_;
};

// Takes the place of a broken game component: its Update fails every frame.
class Thrower : public Component {
protected:
    void Update() override { throw std::runtime_error("update broke"); }
};

// Swapping leaves the source list empty for the next expectation. A bare Take(ev) is used to throw
// away the calls of the setup.
Events Take(Events& e) {
    Events out;
    out.swap(e);
    return out;
}

}  // namespace

// Awake and OnEnable come in pairs, object by object with the parent first, while the Start calls
// of all new components precede the first Update.
TEST(Lifecycle, TemplateWakesWholeTreeAfterBuildThenStartsBeforeFirstUpdate) {
    Events ev;
    HeadlessEngine engine;
    bool childSeenInAwake = false;
    Template tmpl("Root", [&](GameObject& root) {
        auto& r = root.AddComponent<Recorder>(ev);
        // Setting the hook after AddComponent works only because Awake is held back until the
        // builder returns.
        r.onAwake = [&](Recorder& self) {
            Transform* child = self.transform().Find("Child");
            childSeenInAwake = child != nullptr && child->gameObject().GetComponent<Recorder>() != nullptr;
        };
        // The child is added after the root component, so the root finding it in Awake shows that
        // the whole tree stood before the first call.
        GameObject& child = engine->CreateGameObject("Child", &root.transform());
        child.AddComponent<Recorder>(ev);
        EXPECT_TRUE(ev.empty()) << "no lifecycle call while the template builds";
    });
    engine->Instantiate(tmpl);
    EXPECT_TRUE(childSeenInAwake);
    EXPECT_EQ(Take(ev), (Events{"Root:Awake", "Root:OnEnable", "Child:Awake", "Child:OnEnable"}));
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"Root:Start", "Child:Start", "Root:Update", "Child:Update"}));
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"Root:Update", "Child:Update"}));
}

TEST(Lifecycle, ObjectsCreatedDuringAFrameStartOnTheNextFrame) {
    Events ev;
    HeadlessEngine engine;
    GameObject& spawner = engine->CreateGameObject("Spawner");
    auto& rec = spawner.AddComponent<Recorder>(ev);
    rec.onUpdate = [&](Recorder& self) {
        // The counter is already raised when Update runs, so the first Step sees 1 and the second
        // sees 2. Only the second one spawns.
        if (self.GetContext().GetTime().FrameCount() == 2)
            self.GetContext().CreateGameObject("New").AddComponent<Recorder>(ev);
    };
    engine.Step();
    Take(ev);
    engine.Step();
    // The new component wakes inside AddComponent, in the middle of the frame, but gets neither
    // Start nor Update in it.
    EXPECT_EQ(Take(ev), (Events{"Spawner:Update", "New:Awake", "New:OnEnable"}));
    engine.Step();
    // New starts before Spawner updates, although Spawner is older: pending starts are run ahead
    // of the updates.
    EXPECT_EQ(Take(ev), (Events{"New:Start", "Spawner:Update", "New:Update"}));
}

TEST(Lifecycle, ActivationCascadesAndNeverRepeatsAwakeOrStart) {
    Events ev;
    HeadlessEngine engine;
    GameObject& parent = engine->CreateGameObject("P");
    GameObject& child = engine->CreateGameObject("C", &parent.transform());
    child.AddComponent<Recorder>(ev);
    engine.Step();
    Take(ev);
    parent.SetActive(false);
    // The child's own flag is untouched by the parent. Only the combined state changes, which is
    // why activating the parent brings the child back.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    engine.Step();
    // The disable call comes from SetActive itself, and the step adds nothing because inactive
    // components are not updated.
    EXPECT_EQ(Take(ev), (Events{"C:OnDisable"}));
    parent.SetActive(true);
    engine.Step();
    // No second C:Awake or C:Start: both happen once in a component's life.
    EXPECT_EQ(Take(ev), (Events{"C:OnEnable", "C:Update"}));

    // Added to an inactive object: nothing until it is activated; disabled component: Awake only.
    GameObject& sleeper = engine->CreateGameObject("S");
    // Deactivated before the component is added, so that the Recorder has never been awake.
    sleeper.SetActive(false);
    sleeper.AddComponent<Recorder>(ev);
    GameObject& off = engine->CreateGameObject("D");
    auto& offRec = off.AddComponent<Recorder>(ev);
    // Drops D:Awake and D:OnEnable, which came at once because D was active and enabled when its
    // component was added.
    Take(ev);
    // Switched off before its first step, so its Start is still owed when it is enabled later.
    offRec.SetEnabled(false);
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"D:OnDisable", "C:Update"}));
    sleeper.SetActive(true);
    offRec.SetEnabled(true);
    // These calls are made inside SetActive and SetEnabled, before any step. S still needs its
    // Awake, while D has had one and gets OnEnable only.
    EXPECT_EQ(Take(ev), (Events{"S:Awake", "S:OnEnable", "D:OnEnable"}));
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"S:Start", "D:Start", "C:Update", "S:Update", "D:Update"}));
}

TEST(Lifecycle, DestroyTakesEffectAtEndOfFrameDisablingAllBeforeDestroying) {
    Events ev;
    HeadlessEngine engine;
    GameObject& killer = engine->CreateGameObject("K");
    GameObject& victim = engine->CreateGameObject("V");
    victim.SetTag("Enemy");
    GameObject& child = engine->CreateGameObject("VC", &victim.transform());
    victim.AddComponent<Recorder>(ev);
    child.AddComponent<Recorder>(ev);
    GameObject& never = engine->CreateGameObject("N");  // destroyed before it ever starts
    never.AddComponent<Recorder>(ev);
    // K is created first but gets its component last, and K:Update comes last below: the update
    // order follows the adding of components, not the creation of objects.
    auto& k = killer.AddComponent<Recorder>(ev);
    engine.Step();
    Take(ev);
    k.onUpdate = [&](Recorder& self) {
        // Destroying marks the object and its children at once, so searches skip them, but their
        // memory stays valid until the end of the frame. That is why child can still be queried
        // two lines on.
        self.Destroy(victim);
        EXPECT_EQ(self.GetContext().FindWithTag("Enemy"), nullptr);
        EXPECT_TRUE(child.IsDestroyed());
        self.onUpdate = nullptr;
    };
    engine.Step();
    // V and VC still have their updates here because they ran before K asked for the destruction.
    // Both are disabled before either is destroyed, so an OnDisable can still rely on the rest of
    // the tree.
    EXPECT_EQ(Take(ev), (Events{"V:Update", "VC:Update", "N:Update", "K:Update", "V:OnDisable",
                                "VC:OnDisable", "V:OnDestroy", "VC:OnDestroy"}));
    EXPECT_EQ(engine->Find("V"), nullptr);
    // Of K, V, VC and N, the victim and its child are gone, leaving 2.
    EXPECT_EQ(engine->Objects().ObjectCount(), 2u);
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"N:Update", "K:Update"}));

    GameObject& fresh = engine->CreateGameObject("F");
    fresh.AddComponent<Recorder>(ev);
    engine->Destroy(fresh);
    engine.Step();
    // F was awake and enabled, so it gets the matching OnDisable and OnDestroy, but being marked
    // before the step it gets no Start or Update.
    EXPECT_EQ(Take(ev),
              (Events{"F:Awake", "F:OnEnable", "N:Update", "K:Update", "F:OnDisable", "F:OnDestroy"}));
}

TEST(Lifecycle, DestroyedComponentOnlyLeavesItsObject) {
    Events ev;
    HeadlessEngine engine;
    GameObject& o = engine->CreateGameObject("O");
    auto& a = o.AddComponent<Recorder>(ev);
    engine.Step();
    Take(ev);
    engine->Objects().Destroy(a);
    // The component is hidden from lookups at once, while its OnDisable and OnDestroy wait for the
    // end of the next step. No O:Update comes in between.
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    engine.Step();
    EXPECT_EQ(Take(ev), (Events{"O:OnDisable", "O:OnDestroy"}));
    EXPECT_EQ(engine->Find("O"), &o);
    EXPECT_TRUE(o.Components().empty());
}

TEST(Lifecycle, ThrowingUpdateIsLoggedAndTheFrameGoesOn) {
    Events ev;
    HeadlessEngine engine;
    LogCapture capture(true);
    // Added before Good, so the exception is thrown ahead of Good's turn in the same frame.
    engine->CreateGameObject("Bad").AddComponent<Thrower>();
    engine->CreateGameObject("Good").AddComponent<Recorder>(ev);
    engine.Step(2);
    // One error for each of the two steps: a throwing component is not switched off and is called
    // again in the next frame.
    EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "update broke"));
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "Good:Update"), 2);
}

TEST(Find, ByNameTagAndPathSkippingInactive) {
    HeadlessEngine engine;
    GameObject& ui = engine->CreateGameObject("UI");
    GameObject& panel = engine->CreateGameObject("Panel", &ui.transform());
    GameObject& button = engine->CreateGameObject("Button", &panel.transform());
    GameObject& hidden = engine->CreateGameObject("Hidden", &panel.transform());
    hidden.SetTag("Player");
    hidden.SetActive(false);
    GameObject& player = engine->CreateGameObject("Hero");
    player.SetTag("Player");

    EXPECT_EQ(engine->Find("Button"), &button);
    EXPECT_EQ(engine->Find("UI/Panel/Button"), &button);
    EXPECT_EQ(engine->Find("/UI/Panel"), &panel);
    EXPECT_EQ(engine->Find("Panel/Button"), nullptr);  // a path starts at a root
    EXPECT_EQ(engine->Find("UI/Panel/Hidden"), nullptr);
    EXPECT_EQ(engine->Find("Hidden"), nullptr);
    EXPECT_EQ(ui.transform().Find("Panel/Hidden"), &hidden.transform());  // children: inactive too
    // Hidden carries the same tag and was created earlier, so Hero is found only because inactive
    // objects are skipped.
    EXPECT_EQ(engine->FindWithTag("Player"), &player);
    EXPECT_EQ(engine->Objects().FindGameObjectsWithTag("Player").size(), 1u);
    hidden.SetActive(true);
    // With both active the result follows creation order, Hidden before Hero.
    EXPECT_EQ(engine->Objects().FindGameObjectsWithTag("Player"),
              (std::vector<GameObject*>{&hidden, &player}));
    EXPECT_EQ(button.GetComponentInParent<Recorder>(), nullptr);
}

TEST(Transform, WorldSpaceThroughParents) {
    HeadlessEngine engine;
    GameObject& parent = engine->CreateGameObject("P");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    GameObject& child = engine->CreateGameObject("C", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});
    // The local offset (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0)
    // and moved by (10, 0, 0), giving (12, 0, 0).
    Vector3 w = child.transform().Position();
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.y, 0, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    child.transform().SetPosition({10, 0, 4});
    // The way back: the offset from the parent is (0, 0, 4), which turns back to (-4, 0, 0) and is
    // halved by the scale to x = -2.
    EXPECT_NEAR(child.transform().LocalPosition().x, -2, 1e-4);

    GameObject& other = engine->CreateGameObject("O");
    other.transform().SetLocalPosition({1, 2, 3});
    other.transform().SetParent(&child.transform());  // keeps its world position
    Vector3 kept = other.transform().Position();
    EXPECT_NEAR(kept.x, 1, 1e-4);
    EXPECT_NEAR(kept.y, 2, 1e-4);
    EXPECT_NEAR(kept.z, 3, 1e-4);

    LogCapture capture(true);
    // Other hangs under child, which hangs under parent, so this would close a loop. The request
    // is refused with one error and parent stays a root.
    parent.transform().SetParent(&other.transform());
    EXPECT_EQ(parent.transform().Parent(), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}
