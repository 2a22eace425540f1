/*
 * Checks the views of the lane, which are tiles, decoys, orbs, hoops, effects and the progress
 * marker, together with the Pool that lends out their copies. Templates from TrackViews are
 * instantiated directly or through the pool, and the headless engine is then stepped at 60 frames
 * a second so that tweens, contacts and effects run. Collecting is observed from two sides, the
 * session's count and a listener for the signals. What is visible is judged from the triangles the
 * scene renderer would draw, so those tests need a camera before they ask. Several tests return a
 * copy to the pool and take it out again, because a reused view must be as good as new.
 */
#include "app/TrackViews.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/LaneEffects.hpp"
#include "core/DataGameSession.hpp"
#include "core/InstanceBox.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "gameplay/DataCollectable.hpp"
#include "gameplay/HeroScript.hpp"
#include "gameplay/Pool.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "support/Headless.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;

namespace {

// Records the signals a pick-up causes. It keeps types in order of arrival, so a pick-up collected
// twice shows as a second entry, and it counts only the COLLECT kind of tube event.
class PickUpListener : public ReceiverComponentOf<SignalCollectable, SignalOnTube> {
public:
    std::vector<BlockType> collected;
    int tubes = 0;
    void HandleSignal(const SignalCollectable& s) override { collected.push_back(s.Type); }
    void HandleSignal(const SignalOnTube& s) override {
        if (s.EventType == TubeEventType::COLLECT) ++tubes;
    }
};

class TrackViewsFixture : public ::testing::Test {
protected:
    // Registers the session so that game code can find it; the fixture keeps the same object and
    // reads the collected count from it. gtest builds a new fixture for each test, so counts start
    // fresh.
    void SetUp() override { Common::InstanceBox::Add(session); }
    // Runs while the pool and the session still exist, so components torn down here can still
    // reach them.
    void TearDown() override { engine.Shutdown(); }

    // The hero's collider is a trigger: contacts are reported to HeroScript, which does the
    // collecting. The position is set before the collider is added, so it first exists at its
    // starting place.
    Engine::GameObject& MakeHero(Engine::Vector3 at) {
        Engine::GameObject& hero = engine->CreateGameObject("Hero");
        hero.transform().SetPosition(at);
        hero.AddComponent<Engine::BoxCollider>().IsTrigger = true;
        hero.AddComponent<HeroScript>();
        return hero;
    }

    // A camera behind the origin looking along the lane, as the play scene's.
    void AddCamera() {
        Engine::GameObject& camera = engine->CreateGameObject("Main Camera");
        // Drawn looks the camera up as the main one, so the tag is needed as well as the
        // component.
        camera.SetTag(Engine::Camera::MainCameraTag);
        camera.transform().SetPosition({0, 3, -6});
        camera.transform().SetLocalEulerAngles({15, 0, 0});
        camera.AddComponent<Engine::Camera>();
    }

    // The triangles the scene draws for `root` and its children, leaving out `except`'s subtree.
    std::vector<Engine::DrawTriangle> Drawn(const Engine::GameObject& root,
                                            const Engine::GameObject* except = nullptr) {
        std::set<uint64_t> ids;
        std::function<void(const Engine::Transform&)> walk = [&](const Engine::Transform& t) {
            // Returning here skips the children as well, which leaves out the whole subtree. A
            // null `except` matches no object.
            if (&t.gameObject() == except) return;
            ids.insert(t.gameObject().Id());
            for (const Engine::Transform* child : t.Children()) walk(*child);
        };
        walk(root.transform());
        Engine::DrawList list;
        Engine::SceneRenderer::BuildDrawList(*engine, *Engine::Camera::Main(*engine), 1280, 720, {}, list);
        std::vector<Engine::DrawTriangle> out;
        for (const Engine::DrawTriangle& t : list.triangles)
            if (ids.count(t.objectId) != 0) out.push_back(t);
        return out;
    }

    HeadlessEngine engine{1.0 / 60.0};
    std::shared_ptr<DataGameSession> session = std::make_shared<DataGameSession>();
    Pool pool;
    // Shared by the dressed templates of one test. Tests that do not look at drawing call the
    // template functions without it.
    std::shared_ptr<const LaneLook> look = std::make_shared<const LaneLook>(LaneLook::Make());
};

}  // namespace

// Follows one template through the pool's life: two copies made ahead, both lent, a third made on
// demand, then returns, a top-up and clearing. The counts build on each other, so a step added in
// the middle changes the numbers after it.
TEST_F(TrackViewsFixture, PoolHandsOutIdleCopiesFirstAndTakesThemBack) {
    Engine::LogCapture log(true);
    Engine::GameObject& parent = engine->CreateGameObject(Pool::ParentName);
    auto tile = Lumenrun::TrackViews::Tile();
    pool.Instantiate(*engine, *tile, 2);
    ASSERT_EQ(pool.PoolParent, &parent.transform());
    EXPECT_EQ(parent.transform().ChildCount(), 2u);
    EXPECT_FALSE(parent.transform().GetChild(0).gameObject().ActiveSelf());

    // Taken before Create so that the test can prove the waiting copy itself is handed out, not a
    // new one.
    Engine::GameObject* first = &parent.transform().GetChild(0).gameObject();
    Engine::GameObject& a = pool.Create(*tile);
    EXPECT_EQ(&a, first);
    EXPECT_TRUE(a.ActiveInHierarchy());
    pool.Create(*tile);
    EXPECT_TRUE(log.Texts(Engine::LogLevel::Warning).empty());
    // Both prepared copies are in use by now, so the pool makes a third and warns. The typed form
    // returns the component instead of the game object.
    TileScript* widened = pool.Create<TileScript>(*tile);
    ASSERT_NE(widened, nullptr);
    EXPECT_EQ(widened->transform().Parent(), nullptr) << "a new copy has no parent";
    EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), std::vector<std::string>{"Warning! Widening pool!"});
    EXPECT_EQ(pool.MadeCount(*tile), 3u);

    pool.Return(*tile, widened->gameObject());
    pool.Return(*tile, widened->gameObject());
    EXPECT_EQ(pool.IdleCount(*tile), 1u) << "returned twice, listed once";
    EXPECT_FALSE(widened->gameObject().ActiveSelf());
    EXPECT_EQ(widened->transform().Parent(), &parent.transform());
    // Reserve counts idle copies, not the total: one is idle, so two more are made to reach three,
    // and the made count goes from 3 to 5.
    pool.Reserve(*tile, 3);
    EXPECT_EQ(pool.IdleCount(*tile), 3u);
    EXPECT_EQ(pool.MadeCount(*tile), 5u);
    // The five children are the two lent copies, which stay under the parent while in use, the
    // returned one and the two new ones.
    EXPECT_EQ(parent.transform().ChildCount(), 5u) << "the new copies wait under the parent";
    pool.Reserve(*tile, 1);
    EXPECT_EQ(pool.MadeCount(*tile), 5u) << "enough idle: nothing made";

    // The pool only serves templates it was given. Clear forgets them too, so the tile that worked
    // before now throws like the unknown orb.
    auto unknown = Lumenrun::TrackViews::Orb();
    EXPECT_THROW(pool.Create(*unknown), std::logic_error);
    pool.Clear();
    EXPECT_THROW(pool.Create(*tile), std::logic_error);
    EXPECT_EQ(pool.PoolParent, nullptr);
}

// The dip returns to exactly where it began, so its depth cannot be seen at the end; the loop
// keeps the lowest height of 15 frames. Starting at x 1 and z 5 shows that the dip leaves the
// other axes alone.
TEST_F(TrackViewsFixture, TileDipsOnTapAndShowsItsEffectOnPerfect) {
    auto tile = Lumenrun::TrackViews::Tile();
    Engine::GameObject& view = engine->Instantiate(*tile);
    view.transform().SetPosition({1, 0, 5});
    auto& script = *view.GetComponent<TileScript>();
    script.OnTap();
    float lowest = 0;
    for (int i = 0; i < 15; ++i) {  // 0.25 s
        engine.Step();
        lowest = std::min(lowest, view.transform().Position().y);
    }
    EXPECT_NEAR(lowest, -0.5f, 0.05f);
    EXPECT_EQ(view.transform().Position(), (Engine::Vector3{1, 0, 5}));

    ASSERT_NE(script.FX_OnPerfectHit, nullptr);
    EXPECT_FALSE(script.FX_OnPerfectHit->ActiveSelf());
    script.OnPerfect();
    EXPECT_TRUE(script.FX_OnPerfectHit->ActiveSelf());

    // A tile without an effect object must accept OnPerfect, since the pointer may be null.
    Engine::GameObject& bare = engine->CreateGameObject("Bare");
    bare.AddComponent<TileScript>().OnPerfect();  // no effect: nothing happens
    EXPECT_EQ(bare.transform().ChildCount(), 0u);
}

TEST_F(TrackViewsFixture, ATileTakenBackStopsItsSlideAndHidesItsEffect) {
    pool.Instantiate(*engine, *Lumenrun::TrackViews::Tile(), 1);
    auto tile = Lumenrun::TrackViews::Tile();
    pool.Instantiate(*engine, *tile, 1);
    Engine::GameObject& view = pool.Create(*tile);
    auto& script = *view.GetComponent<TileScript>();
    // The slide lasts a second and is returned after 10 frames, a sixth of the way in time. The 60
    // frames after that would finish it if the tween were still alive.
    script.moveTweener = engine->Tweens().Move(view.transform(), {10, 0, 0}, 1.0);
    script.OnPerfect();
    engine.Step(10);
    pool.Return(*tile, view);
    // Read after Return, because returning also changes the parent; only movement after that point
    // counts as a slide that goes on.
    const Engine::Vector3 stopped = view.transform().Position();
    engine.Step(60);
    EXPECT_EQ(view.transform().Position(), stopped) << "the slide was stopped";
    EXPECT_FALSE(script.moveTweener.IsActive());
    EXPECT_FALSE(script.FX_OnPerfectHit->ActiveSelf());
}

TEST_F(TrackViewsFixture, HeroCollectsAPickUpOnceAndAPooledPickUpComesBackWhole) {
    auto& listener = engine->CreateGameObject("Listener").AddComponent<PickUpListener>();
    auto orb = Lumenrun::TrackViews::Orb();
    pool.Instantiate(*engine, *orb, 1);
    Engine::GameObject& view = pool.Create(*orb);
    view.transform().SetPosition({0, 0, 10});
    auto& pickUp = *view.GetComponent<DataCollectable>();
    Engine::GameObject& hero = MakeHero({0, 0, 0});

    // The hero moves half a unit per frame from z 0 to 19.5, so it passes the orb at z 10 and can
    // touch it on several frames. The collider is switched off by the first touch, which keeps the
    // count at one.
    for (int i = 0; i < 40; ++i) {  // the hero flies through the orb
        hero.transform().SetPosition({0, 0, 0.5f * static_cast<float>(i)});
        engine.Step();
    }
    EXPECT_EQ(session->CollectedOrbsCount, 1);
    EXPECT_EQ(listener.collected, std::vector<BlockType>{BlockType::ORB});
    EXPECT_EQ(listener.tubes, 1);
    EXPECT_FALSE(pickUp.View->ActiveSelf());
    EXPECT_TRUE(pickUp.DeathFX->ActiveSelf());
    EXPECT_FALSE(view.GetComponent<Engine::BoxCollider>()->IsEnabled());

    pool.Return(*orb, view);
    Engine::GameObject& again = pool.Create(*orb);
    // The pool holds a single copy, so the same object must come back, and `pickUp` still refers
    // to its component.
    ASSERT_EQ(&again, &view);
    EXPECT_TRUE(pickUp.View->ActiveSelf());
    EXPECT_FALSE(pickUp.DeathFX->ActiveSelf());
    EXPECT_TRUE(view.GetComponent<Engine::BoxCollider>()->IsActiveAndEnabled());
    // The hero had flown on to 19.5; putting it back at z 10 makes a new contact with the restored
    // collider.
    hero.transform().SetPosition({0, 0, 10});
    engine.Step();
    EXPECT_EQ(session->CollectedOrbsCount, 2) << "a reused pick-up can be collected again";
}

TEST_F(TrackViewsFixture, HeroTouchingSomethingElseCollectsNothing) {
    auto& listener = engine->CreateGameObject("Listener").AddComponent<PickUpListener>();
    Engine::GameObject& tile = engine->Instantiate(*Lumenrun::TrackViews::Tile());
    // The tile is given a collider here so that a real contact takes place. The contact count
    // below proves it, otherwise collecting nothing would also be true of a hero that touched
    // nothing.
    auto& box = tile.AddComponent<Engine::BoxCollider>();
    MakeHero({0, 0, 0});
    engine.Step(2);
    EXPECT_EQ(engine->GetPhysics().ContactCount(), 1u);
    EXPECT_EQ(session->CollectedOrbsCount, 0);
    EXPECT_TRUE(listener.collected.empty());
    EXPECT_TRUE(box.IsEnabled());
}

TEST_F(TrackViewsFixture, HoopIsCollectedWithItsOwnType) {
    auto& listener = engine->CreateGameObject("Listener").AddComponent<PickUpListener>();
    Engine::GameObject& hoop = engine->Instantiate(*Lumenrun::TrackViews::Hoop());
    EXPECT_EQ(hoop.GetComponent<DataCollectable>()->Type, BlockType::HOOP);
    // Standing half a unit off the centre in x and y must still count as passing the hoop. Hoops
    // add to the same session count as orbs.
    MakeHero({0.5f, 0.5f, 0});
    engine.Step();
    EXPECT_EQ(listener.collected, std::vector<BlockType>{BlockType::HOOP});
    EXPECT_EQ(session->CollectedOrbsCount, 1);
}

TEST_F(TrackViewsFixture, ACollectedPickUpDestroyedWithItsSceneLeavesNoColliderBehind) {
    Engine::GameObject& orb = engine->Instantiate(*Lumenrun::TrackViews::Orb());
    MakeHero({0, 0, 0});
    engine.Step();
    ASSERT_EQ(session->CollectedOrbsCount, 1);
    ASSERT_FALSE(orb.GetComponent<Engine::BoxCollider>()->IsEnabled());
    // The collider was already disabled by the collection, so destroying it must also work from
    // that state. The steps afterwards give the removal time to take effect.
    engine->Destroy(orb);
    engine.Step(2);
    EXPECT_EQ(engine->GetPhysics().ColliderCount(), 1u) << "only the hero's";
}

// Dressed as in the play scene: a collected orb or hoop stops drawing its body at once, its burst
// plays out, and then it draws nothing until the pool hands it out again.
TEST_F(TrackViewsFixture, ADressedPickUpDrawsNothingOnceCollectedUntilItIsReused) {
    AddCamera();
    // The list keeps both templates alive for the whole loop, while the pool works with references
    // to them.
    for (const auto& made : {TrackViews::Orb(look), TrackViews::Hoop(look)}) {
        SCOPED_TRACE(made->Name());
        pool.Instantiate(*engine, *made, 1);
        Engine::GameObject& view = pool.Create(*made);
        view.transform().SetPosition({0, 1, 6});
        auto& pickUp = *view.GetComponent<DataCollectable>();
        engine.Step();
        EXPECT_FALSE(Drawn(view).empty());
        // Leaving out the body must leave nothing, which shows that the burst is not drawn too
        // early.
        EXPECT_TRUE(Drawn(view, pickUp.View).empty()) << "only the body draws before collection";

        // Calls OnDeath directly, without a hero, so only the look of the collection is tested
        // here.
        pickUp.OnDeath();
        engine.Step();
        EXPECT_TRUE(Drawn(*pickUp.View).empty());
        EXPECT_FALSE(Drawn(*pickUp.DeathFX).empty()) << "the burst shows";
        engine.Step(60);
        EXPECT_TRUE(Drawn(view).empty()) << "a second later nothing is left";

        pool.Return(*made, view);
        Engine::GameObject& again = pool.Create(*made);
        ASSERT_EQ(&again, &view);
        // Effects and renderers take their state from a frame, so one step is run before drawing
        // is checked again.
        engine.Step();
        EXPECT_FALSE(Drawn(*pickUp.View).empty()) << "reused, it is whole again";
        EXPECT_TRUE(Drawn(*pickUp.DeathFX).empty());
        pool.Return(*made, view);
    }
}

// Each effect of the lane shows something when switched on: a perfect landing's ring and sparks,
// the hero's finish; one-shot effects play out and play again when switched on again.
TEST_F(TrackViewsFixture, EffectsShowWhenSwitchedOnAndOneShotsReplay) {
    AddCamera();
    Engine::GameObject& tile = engine->Instantiate(*TrackViews::Tile(look));
    tile.transform().SetPosition({0, 0, 6});
    Engine::GameObject& finish = engine->Instantiate(*TrackViews::HeroFinish(look));
    finish.transform().SetPosition({0, 1, 8});
    finish.SetActive(false);
    Engine::GameObject* perfect = tile.GetComponent<TileScript>()->FX_OnPerfectHit;
    engine.Step();
    EXPECT_TRUE(Drawn(*perfect).empty());
    EXPECT_TRUE(Drawn(finish).empty());

    struct Case {
        const char* name;
        Engine::GameObject* fx;
        bool playsOut;
    };
    // The two effects differ in how they end: the perfect landing must be gone after 93 frames,
    // about 1.55 s, while the finish must still be drawing at that time.
    for (const Case& c : {Case{"perfect landing", perfect, true}, Case{"finish", &finish, false}}) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            // Switching off first matters in the second round, when the object is still active:
            // SetActive(true) alone would be no change and would not restart the effect.
            c.fx->SetActive(false);
            c.fx->SetActive(true);
            engine.Step(3);
            EXPECT_GT(Drawn(*c.fx).size(), 4u) << "round " << round;
            engine.Step(90);
            EXPECT_EQ(Drawn(*c.fx).empty(), c.playsOut) << "round " << round;
        }
    }
}

// The decoy is not the tile: its colours differ, and it flickers slowly while the tile stays steady.
TEST_F(TrackViewsFixture, TheDecoyHasALookOfItsOwn) {
    AddCamera();
    Engine::GameObject& tile = engine->Instantiate(*TrackViews::Tile(look));
    Engine::GameObject& decoy = engine->Instantiate(*TrackViews::DecoyTile(look));
    tile.transform().SetPosition({-1.2f, 0, 6});
    decoy.transform().SetPosition({1.2f, 0, 6});
    EXPECT_NE(decoy.GetComponent<TileScript>(), nullptr) << "it reacts to a landing like a tile";

    // Packs red, green and blue into one number, for example 1, 2, 3 into 0x010203, and leaves
    // alpha out. A multiset ignores the order of the triangles but still notices when a colour
    // appears a different number of times.
    auto colours = [this](const Engine::GameObject& object) {
        std::multiset<uint32_t> out;
        for (const Engine::DrawTriangle& t : Drawn(object))
            for (const Engine::DrawVertex& v : t.v)
                out.insert(static_cast<uint32_t>(v.color.r) << 16 | static_cast<uint32_t>(v.color.g) << 8 |
                           v.color.b);
        return out;
    };
    engine.Step();
    const auto tileBefore = colours(tile), decoyBefore = colours(decoy);
    ASSERT_FALSE(decoyBefore.empty());
    EXPECT_NE(decoyBefore, tileBefore);
    // Nothing moves during this second, so a difference in the decoy's colours comes from its
    // flicker, and the unchanged tile shows that the scene itself is steady.
    engine.Step(60);  // a second: part of a slow breath
    EXPECT_EQ(colours(tile), tileBefore);
    EXPECT_NE(colours(decoy), decoyBefore);

    const auto* flicker = decoy.GetComponent<Flicker>();
    ASSERT_NE(flicker, nullptr);
    float low = 1, high = 0;
    // Asks for the factor at given times instead of stepping the engine, covering 10 s in steps of
    // 0.05. `low` starts at 1 and `high` at 0 so that the samples can move them towards their real
    // limits.
    for (double t = 0; t < 10; t += 0.05) {
        low = std::min(low, flicker->FactorAt(t));
        high = std::max(high, flicker->FactorAt(t));
    }
    EXPECT_LT(low, 0.5f);
    EXPECT_GT(high, 0.9f);
    EXPECT_GT(flicker->PeriodSeconds, 1.0f) << "slow, not a strobe";
}

// The progress marker shows its label in the scene, in segment glyphs that follow the text.
TEST_F(TrackViewsFixture, TheProgressMarkerDrawsItsLabel) {
    AddCamera();
    // The look is passed as a plain pointer; the fixture holds it for as long as the marker lives.
    TrackPointScript& marker = TrackViews::CreateTrackPoint(*engine, nullptr, look.get());
    marker.transform().SetPosition({0, 0, 10});
    const auto* label = marker.GetComponent<MarkerLabel>();
    ASSERT_NE(label, nullptr);
    struct Case {
        std::string text;
        std::size_t segments;
    };
    // The sums are segments per character: 2 and 5 take five each, 0 takes six, 7 takes three, 1
    // takes two and the percent sign three. "100%" is therefore 2 + 6 + 6 + 3 = 17.
    for (const Case& c : {Case{"25%", 5 + 5 + 3}, Case{"50%", 5 + 6 + 3}, Case{"75%", 3 + 5 + 3},
                          Case{"100%", 2 + 6 + 6 + 3}}) {
        marker.Text = c.text;
        // The label takes over the marker's text during a frame, so the new text shows only after
        // this step.
        engine.Step();
        EXPECT_EQ(label->Shown(), c.text);
        EXPECT_EQ(SegmentGlyphs(c.text).size(), c.segments) << c.text;
        const auto* renderer = label->Label->GetComponent<Engine::MeshRenderer>();
        ASSERT_NE(renderer->mesh, nullptr);
        // A segment is drawn as two triangles, so "25%" with 13 segments needs 26. A mesh left
        // over from the previous text would give the wrong number.
        EXPECT_EQ(renderer->mesh->TriangleCount(), 2 * c.segments) << c.text;
        EXPECT_FALSE(Drawn(*label->Label).empty()) << c.text;
    }
    EXPECT_FALSE(Drawn(marker.gameObject(), label->Label).empty()) << "and the gate across the lane";
}
