#include "app/TrackViews.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
#include "support/Headless.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;

namespace {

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
    void SetUp() override { Common::InstanceBox::Add(session); }
    void TearDown() override { engine.Shutdown(); }

    Engine::GameObject& MakeHero(Engine::Vector3 at) {
        Engine::GameObject& hero = engine->CreateGameObject("Hero");
        hero.transform().SetPosition(at);
        hero.AddComponent<Engine::BoxCollider>().IsTrigger = true;
        hero.AddComponent<HeroScript>();
        return hero;
    }

    HeadlessEngine engine{1.0 / 60.0};
    std::shared_ptr<DataGameSession> session = std::make_shared<DataGameSession>();
    Pool pool;
};

}  // namespace

TEST_F(TrackViewsFixture, PoolHandsOutIdleCopiesFirstAndTakesThemBack) {
    Engine::LogCapture log(true);
    Engine::GameObject& parent = engine->CreateGameObject(Pool::ParentName);
    auto tile = Lumenrun::TrackViews::Tile();
    pool.Instantiate(*engine, *tile, 2);
    ASSERT_EQ(pool.PoolParent, &parent.transform());
    EXPECT_EQ(parent.transform().ChildCount(), 2u);
    EXPECT_FALSE(parent.transform().GetChild(0).gameObject().ActiveSelf());

    Engine::GameObject* first = &parent.transform().GetChild(0).gameObject();
    Engine::GameObject& a = pool.Create(*tile);
    EXPECT_EQ(&a, first);
    EXPECT_TRUE(a.ActiveInHierarchy());
    pool.Create(*tile);
    EXPECT_TRUE(log.Texts(Engine::LogLevel::Warning).empty());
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
    pool.Reserve(*tile, 3);
    EXPECT_EQ(pool.IdleCount(*tile), 3u);
    EXPECT_EQ(pool.MadeCount(*tile), 5u);
    EXPECT_EQ(parent.transform().ChildCount(), 5u) << "the new copies wait under the parent";
    pool.Reserve(*tile, 1);
    EXPECT_EQ(pool.MadeCount(*tile), 5u) << "enough idle: nothing made";

    auto unknown = Lumenrun::TrackViews::Orb();
    EXPECT_THROW(pool.Create(*unknown), std::logic_error);
    pool.Clear();
    EXPECT_THROW(pool.Create(*tile), std::logic_error);
    EXPECT_EQ(pool.PoolParent, nullptr);
}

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
    script.moveTweener = engine->Tweens().Move(view.transform(), {10, 0, 0}, 1.0);
    script.OnPerfect();
    engine.Step(10);
    pool.Return(*tile, view);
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
    ASSERT_EQ(&again, &view);
    EXPECT_TRUE(pickUp.View->ActiveSelf());
    EXPECT_FALSE(pickUp.DeathFX->ActiveSelf());
    EXPECT_TRUE(view.GetComponent<Engine::BoxCollider>()->IsActiveAndEnabled());
    hero.transform().SetPosition({0, 0, 10});
    engine.Step();
    EXPECT_EQ(session->CollectedOrbsCount, 2) << "a reused pick-up can be collected again";
}

TEST_F(TrackViewsFixture, HeroTouchingSomethingElseCollectsNothing) {
    auto& listener = engine->CreateGameObject("Listener").AddComponent<PickUpListener>();
    Engine::GameObject& tile = engine->Instantiate(*Lumenrun::TrackViews::Tile());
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
    engine->Destroy(orb);
    engine.Step(2);
    EXPECT_EQ(engine->GetPhysics().ColliderCount(), 1u) << "only the hero's";
}
