#include "gameplay/KelSpawner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "gameplay/TileScript.hpp"
#include "gameplay/TrackFixture.hpp"
#include "platform/engine/Log.hpp"

using namespace Lumenrun;
using TrackTest::TrackScene;

namespace {

using KelSpawnerTest = TrackScene;

constexpr float kNoLoop = 1e6f;

}  // namespace

TEST_F(KelSpawnerTest, HopRunsFromTheLastTilePassedToTheNextTile) {
    Session::Instance().AdditionalLoopCount = -1;
    // z:          0  10  20  30  40  50  60
    Prepare("PPoPHPP", 10, 70, /*frameSkipRate*/ 100000);
    struct Case {
        float z;
        int32_t passed;
        bool newHop;
        float begin, end;
        bool hoops;
    };
    const Case cases[] = {
        {5, 0, true, 0, 10, false},    {15, 1, true, 10, 30, false}, {25, 2, false, 10, 30, false},
        {35, 3, true, 30, 50, true},   {45, 4, false, 30, 50, true}, {55, 5, true, 50, 60, false},
        {55, 5, false, 50, 60, false},
    };
    for (const Case& c : cases) {
        auto h = Frame(c.z, kNoLoop);
        SCOPED_TRACE(c.z);
        EXPECT_EQ(spawner->LastPassedBlockIndex(), c.passed);
        EXPECT_EQ(h.passed, blocks[static_cast<std::size_t>(c.passed)]);
        EXPECT_EQ(h.newHop, c.newHop);
        EXPECT_FLOAT_EQ(h.begin, c.begin);
        EXPECT_FLOAT_EQ(h.end, c.end);
        EXPECT_EQ(h.hoops, c.hoops);
        EXPECT_FALSE(h.ended);
    }
}

TEST_F(KelSpawnerTest, PassesAtMostOneBlockPerFrameAndWrapsAfterTheLast) {
    Session::Instance().AdditionalLoopCount = -1;
    Prepare("PPoPHPP", 10, 70, /*frameSkipRate*/ 100000);
    std::vector<int32_t> passed;
    for (int i = 0; i < 8; ++i) {
        Frame(1000, kNoLoop);
        passed.push_back(spawner->LastPassedBlockIndex());
    }
    EXPECT_EQ(passed, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(KelSpawnerTest, ViewsOnlyInsideTheWindowAndNeverForPassedBlocks) {
    Session::Instance().AdditionalLoopCount = -1;
    MakeSpawner();
    blocks = TrackTest::Blocks("PPPPP", 1);
    const float z[] = {0.0f, 20.0f, 20.01f, 40.0f, 41.5f};
    for (std::size_t i = 0; i < 5; ++i) blocks[i]->Position.z = z[i];
    spawner->PrepareLevel(track, 100 / kSpeed, kSpeed, blocks);
    EXPECT_TRUE(HasView(0));
    EXPECT_TRUE(HasView(1)) << "exactly VisibilityDepthForward ahead";
    EXPECT_FALSE(HasView(2)) << "a little further";
    EXPECT_FALSE(HasView(3));

    spawner->HideShowMoveBlocks(21, 0);
    EXPECT_FALSE(HasView(0)) << "more than VisibilityDepthBack behind";
    EXPECT_FLOAT_EQ(blocks[0]->Position.z, 100)
        << "its view gone behind the hero, it comes back a level later";
    EXPECT_TRUE(HasView(1)) << "passed but still inside the window: keeps its view";
    EXPECT_FALSE(HasView(2)) << "passed before it ever had a view";
    EXPECT_FLOAT_EQ(blocks[2]->Position.z, 20.01f) << "a block without a view is left alone";
    EXPECT_TRUE(HasView(3));
    EXPECT_FALSE(HasView(4));
    const Engine::Transform* view = spawner->LevelBlocksTransformsMap.at(blocks[3].get());
    EXPECT_EQ(view->Position(), blocks[3]->Position);
}

struct LoopCase {
    int32_t additionalLoops;
    float endZ;  // 0: never ends
};

class KelSpawnerLoops : public TrackScene, public ::testing::WithParamInterface<LoopCase> {};

// With N >= 1 every block comes back N times, those still inside the back window when the song
// wraps into its final pass too, and the level ends where the first pass did, N passes on.
INSTANTIATE_TEST_SUITE_P(AdditionalLoopCount, KelSpawnerLoops,
                         ::testing::Values(LoopCase{-1, 0}, LoopCase{0, 50.5f}, LoopCase{1, 110.5f},
                                           LoopCase{2, 170.5f}),
                         [](const auto& param) {
                             const int32_t n = param.param.additionalLoops;
                             return n < 0 ? std::string("Endless") : "Additional" + std::to_string(n);
                         });

TEST_P(KelSpawnerLoops, LevelRepeatsUntilTheFinalPass) {
    constexpr float kLength = 60;
    constexpr float kStep = 0.5f;
    const LoopCase c = GetParam();
    Session::Instance().AdditionalLoopCount = c.additionalLoops;
    Prepare("PPPPPPPPPPPP", 5, kLength);  // z 0 .. 55
    const std::size_t last = blocks.size() - 1;
    float endZ = 0;
    for (float z = kStep; z <= 5 * kLength && endZ == 0; z += kStep) {
        const bool finalPass = c.additionalLoops >= 0 && std::floor(z / kLength) >= c.additionalLoops;
        if (Frame(z, kLength).ended) endZ = z;
        if (c.additionalLoops == 0) {
            ASSERT_FALSE(HasView(last)) << z;
        }
        if (finalPass && HasView(last)) {
            // Only the pass before's last block, still in the back window.
            ASSERT_FLOAT_EQ(blocks[last]->Position.z,
                            startZ[last] + static_cast<float>(c.additionalLoops - 1) * kLength)
                << "last block shown on the final pass";
        }
        if (c.additionalLoops == -1) {
            // Every block stands on the pass ahead or behind the hero, never further.
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const float bz = blocks[i]->Position.z;
                ASSERT_FLOAT_EQ(std::fmod(bz - startZ[i], kLength), 0.0f);
                ASSERT_GE(bz, z - settings->VisibilityDepthBack - kStep);
                ASSERT_LT(bz, z + kLength);
            }
        }
    }
    EXPECT_FLOAT_EQ(endZ, c.endZ);
    if (c.additionalLoops == 0) {
        EXPECT_FALSE(HasView(last));
        for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_FLOAT_EQ(blocks[i]->Position.z, startZ[i]);
    }
    if (c.additionalLoops >= 1) {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            EXPECT_FLOAT_EQ(blocks[i]->Position.z,
                            startZ[i] + static_cast<float>(c.additionalLoops) * kLength)
                << i;
    }
}

TEST_F(KelSpawnerTest, ProgressMarkersAtQuartersOnTheFirstPassOnly) {
    Session::Instance().AdditionalLoopCount = -1;
    constexpr float kLength = 200;
    Prepare(std::string(40, 'P'), 5, kLength);
    std::set<std::pair<std::string, float>> seen;
    bool shownOnRepeat = false;
    for (float z = 0.5f; z <= 2.5f * kLength; z += 0.5f) {
        Frame(z, kLength);
        const bool shown = trackPoint->gameObject().ActiveSelf();
        if (z < kLength && shown) seen.insert({trackPoint->Text, trackPoint->transform().Position().z});
        if (z >= kLength + 1 && shown) shownOnRepeat = true;
    }
    EXPECT_EQ(seen, (std::set<std::pair<std::string, float>>{
                        {"25%", 50}, {"50%", 100}, {"75%", 150}, {"100%", 195}}));
    EXPECT_FALSE(shownOnRepeat);
}

TEST_F(KelSpawnerTest, FakeBlockShowsTileAndDecoyAndReturnsBoth) {
    Session::Instance().AdditionalLoopCount = -1;
    Prepare("PPFPP", 5, 100);
    const Engine::Template& tile = *spawner->PlatformPrefab;
    const Engine::Template& decoy = *spawner->FakePlatformPrefab;
    ASSERT_TRUE(HasView(2));
    ASSERT_TRUE(spawner->FakeBlocksTransformsMap.contains(blocks[2].get()));
    EXPECT_EQ(pool->IdleCount(tile), 5u);
    EXPECT_EQ(pool->IdleCount(decoy), 9u);

    engine.Step(60);  // the appear animations end
    const Engine::Transform& real = *spawner->LevelBlocksTransformsMap.at(blocks[2].get());
    const Engine::Transform& fake = *spawner->FakeBlocksTransformsMap.at(blocks[2].get());
    EXPECT_EQ(real.Position(), (Engine::Vector3{0, 0, 10}));
    EXPECT_EQ(fake.Position(), (Engine::Vector3{-2, 0, 10}));
    EXPECT_EQ(fake.LocalScale(), Engine::Vector3::One());

    spawner->RemoveBlock(blocks[2], 0, 0);
    EXPECT_FALSE(HasView(2));
    EXPECT_TRUE(spawner->FakeBlocksTransformsMap.empty());
    EXPECT_EQ(pool->IdleCount(tile), 6u);
    EXPECT_EQ(pool->IdleCount(decoy), 10u);
    EXPECT_FALSE(fake.gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(blocks[2]->Position.z, 10) << "ahead of the hero: not moved";
}

TEST_F(KelSpawnerTest, MovingTileSlidesIntoPlaceAndGrows) {
    Session::Instance().AdditionalLoopCount = -1;
    Session::Instance().CurrentPitch = 2.0f;
    Prepare("PM", 5, 100);
    Engine::Transform& view = *spawner->LevelBlocksTransformsMap.at(blocks[1].get());
    EXPECT_EQ(view.Position(), (Engine::Vector3{2, 0, 5}));
    EXPECT_EQ(view.LocalScale(), (Engine::Vector3{0.5f, 0.5f, 0.5f}));
    // Growing takes 20 x 0.25 / 8 s at pitch 2, the slide 20 x 0.8 / 8 s.
    engine.Step(20);
    EXPECT_EQ(view.LocalScale(), Engine::Vector3::One());
    EXPECT_GT(view.Position().x, 0.1f);
    engine.Step(101);  // 2 s in all
    EXPECT_NEAR(view.Position().x, 0, 1e-5);
    EXPECT_FALSE(view.gameObject().GetComponent<TileScript>()->moveTweener.IsActive());
}

TEST_F(KelSpawnerTest, PoolMakesNoNewCopiesInSteadyState) {
    Engine::LogCapture log(true);
    Session::Instance().AdditionalLoopCount = -1;
    constexpr float kLength = 60;
    Prepare(std::string(50, 'P') + "oPHPPoPPPP", 1, kLength);  // 41 views at a time: the pool widens
    const Engine::Template& tile = *spawner->PlatformPrefab;
    std::size_t madeAfterFirstPass = 0;
    std::size_t mostViews = 0;
    for (float z = 0.25f; z <= 6 * kLength; z += 0.25f) {
        Frame(z, kLength);
        mostViews = std::max(mostViews, Views());
        if (z == kLength) {
            madeAfterFirstPass = pool->MadeCount(tile);
            log.Clear();
        }
    }
    EXPECT_GT(madeAfterFirstPass, static_cast<std::size_t>(KelSpawner::PoolCopies));
    EXPECT_EQ(pool->MadeCount(tile), madeAfterFirstPass);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    EXPECT_LE(mostViews, 42u);
}

TEST_F(KelSpawnerTest, WideningThePoolIsLogged) {
    Engine::LogCapture log(true);
    Prepare(std::string(12, 'P'), 1, 100);
    EXPECT_EQ(log.Texts(Engine::LogLevel::Warning),
              (std::vector<std::string>{"Warning! Widening pool!", "Warning! Widening pool!"}));
    EXPECT_EQ(pool->MadeCount(*spawner->PlatformPrefab), 12u);
}

TEST_F(KelSpawnerTest, LastPassedTileStepsBackToATile) {
    Session::Instance().AdditionalLoopCount = -1;
    Prepare("PPoHP", 10, 50, 100000);
    for (float z : {15.0f, 25.0f, 35.0f}) Frame(z, kNoLoop);
    ASSERT_EQ(spawner->LastPassedBlockIndex(), 3);
    LevelBlockPtr tile;
    spawner->LastPassedTile(tile);
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 1);
    EXPECT_EQ(tile, blocks[1]);
}

TEST_F(KelSpawnerTest, StartInTheMiddlePutsThePassedBlockAtTheTime) {
    Prepare("PPPPP", 10, 50, 100000);
    spawner->SetLastPassedBlockIndex(2.6f);  // z 20.8
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 2);
    spawner->SetLastPassedBlockIndex(0);
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 0);
}

TEST_F(KelSpawnerTest, PrepareBuildsTheLevelFromTheNotes) {
    Engine::LogCapture log(true);
    settings->JumpCurve = Engine::AnimationCurve({{0.0f, 0.0f, 0.0f, 4.0f}, {1.0f, 0.0f, -4.0f, 0.0f}});
    settings->Complexities = std::make_shared<ComplexityConfig>();
    ComplexitySettings easy;
    easy.Complexity = Complexity::EASY;
    settings->Complexities->Complexities = {easy};
    settings->DefaultLevelDifficult = {Complexity::EASY};
    for (int i = 0; i < 20; ++i) {
        auto note = std::make_shared<Kelmora::Data::NoteData>();
        note->timeAppear = 0.5f * static_cast<float>(i);
        track.NotesData.push_back(note);
    }
    MakeSpawner();
    spawner->Prepare(track, 10, kSpeed);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Spawner Preparing"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "NotesData.Count: 20"));
    ASSERT_EQ(spawner->LevelBlocks.size(), 20u);
    EXPECT_FLOAT_EQ(spawner->AppearAnimationDuration, 20 * 0.25f / kSpeed);
    // Notes every 4 lane units: the blocks from 0 to 20 have views.
    EXPECT_EQ(spawner->LevelBlocksTransformsMap.size(), 6u);
    EXPECT_THROW(spawner->Prepare(track, 10, 0), std::invalid_argument);
}
