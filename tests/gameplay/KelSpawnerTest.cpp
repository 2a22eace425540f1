/*
 * Drives a spawner through the scene fixture and checks which block the hero has passed, which
 * blocks have views, where blocks are moved to for the next pass, and how many pooled copies a
 * level needs. A test sets the session's loop count or pitch first where it matters, then prepares
 * the level, since views and pool copies are made during preparation. After that it either feeds
 * hero positions through Frame one at a time or calls the spawner directly. The passed index, the
 * block positions and the view maps carry over from one frame to the next, so the order of the
 * calls is part of what is tested.
 */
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

// A level length far beyond the hero positions used with it, so the hero stays on the first pass
// while block indices are tested.
constexpr float kNoLoop = 1e6f;

}  // namespace

TEST_F(KelSpawnerTest, HopRunsFromTheLastTilePassedToTheNextTile) {
    // -1 makes the level repeat without end, so h.ended must stay false below.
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
    // The hop spans tiles only. At 15 the orb at 20 is skipped and the hop ends at 30; passing
    // that orb at 25 moves the index but starts no new hop. From 30 the next tile is at 50, and
    // the hoop at 40 between them sets hoops. The repeated 55 passes nothing, so newHop falls back
    // to false while the range stays.
    const Case cases[] = {
        {5, 0, true, 0, 10, false},    {15, 1, true, 10, 30, false}, {25, 2, false, 10, 30, false},
        {35, 3, true, 30, 50, true},   {45, 4, false, 30, 50, true}, {55, 5, true, 50, 60, false},
        {55, 5, false, 50, 60, false},
    };
    // The cases share one spawner and build on each other: each moves the hero past at most one
    // more block, so they cannot be reordered or run alone.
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
        // The hero is far beyond all seven blocks from the first frame, so the index is held back
        // only by the limit of one block per frame.
        Frame(1000, kNoLoop);
        passed.push_back(spawner->LastPassedBlockIndex());
    }
    // The index starts at 0, so the first frame gives 1; the seventh wraps from 6 to 0.
    EXPECT_EQ(passed, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(KelSpawnerTest, ViewsOnlyInsideTheWindowAndNeverForPassedBlocks) {
    Session::Instance().AdditionalLoopCount = -1;
    MakeSpawner();
    blocks = TrackTest::Blocks("PPPPP", 1);
    const float z[] = {0.0f, 20.0f, 20.01f, 40.0f, 41.5f};
    // The spacing of 1 from the helper is replaced before PrepareLevel, which decides from these
    // positions which blocks get a view.
    for (std::size_t i = 0; i < 5; ++i) blocks[i]->Position.z = z[i];
    // The duration times the speed gives a level length of 100, the distance by which block 0 is
    // moved further down.
    spawner->PrepareLevel(track, 100 / kSpeed, kSpeed, blocks);
    EXPECT_TRUE(HasView(0));
    EXPECT_TRUE(HasView(1)) << "exactly VisibilityDepthForward ahead";
    EXPECT_FALSE(HasView(2)) << "a little further";
    EXPECT_FALSE(HasView(3));

    // With the hero at 21 and a window of 20 each way, block 0 is 21 behind and drops out, block 3
    // at 40 is 19 ahead and gets a view, and block 4 at 41.5 is 20.5 ahead and gets none.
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

// One loop setting and the hero position at which the level must report its end. Blocks stand
// every 5 units up to 55 on a 60 unit pass, and the end comes at the first half step beyond the
// block before the last: 50.5, then 60 more for each additional pass.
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
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the minus sign of -1 has to be replaced by a word.
                             const int32_t n = param.param.additionalLoops;
                             return n < 0 ? std::string("Endless") : "Additional" + std::to_string(n);
                         });

TEST_P(KelSpawnerLoops, LevelRepeatsUntilTheFinalPass) {
    constexpr float kLength = 60;
    // A half is exact in binary, so adding it up hundreds of times does not drift and endZ can be
    // compared with round numbers.
    constexpr float kStep = 0.5f;
    const LoopCase c = GetParam();
    Session::Instance().AdditionalLoopCount = c.additionalLoops;
    Prepare("PPPPPPPPPPPP", 5, kLength);  // z 0 .. 55
    const std::size_t last = blocks.size() - 1;
    float endZ = 0;
    // Covers up to five passes but stops at the first reported end. As z starts at one step, a
    // recorded endZ cannot be mistaken for the 0 that means no end.
    for (float z = kStep; z <= 5 * kLength && endZ == 0; z += kStep) {
        // With one additional loop the final pass starts at z 60; with none the whole run is the
        // final pass.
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
                // Blocks move by whole passes only, so the distance from the start position must
                // be a multiple of the level length.
                ASSERT_FLOAT_EQ(std::fmod(bz - startZ[i], kLength), 0.0f);
                // One step of slack: a block is moved only in the frame that finds it beyond the
                // back window.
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
        // With one additional loop, block 0 goes from 0 to 60 once and stays there, although the
        // hero later leaves it more than 20 behind again.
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
    // Pairs of text and position: a marker visible for many frames counts once, while the same
    // text at a second place would add an entry and fail the comparison.
    std::set<std::pair<std::string, float>> seen;
    bool shownOnRepeat = false;
    for (float z = 0.5f; z <= 2.5f * kLength; z += 0.5f) {
        Frame(z, kLength);
        const bool shown = trackPoint->gameObject().ActiveSelf();
        if (z < kLength && shown) seen.insert({trackPoint->Text, trackPoint->transform().Position().z});
        // The first unit after the wrap is left unchecked, since the last marker may still be
        // showing there.
        if (z >= kLength + 1 && shown) shownOnRepeat = true;
    }
    // The last marker stands at the last block, 39 x 5 = 195, not at the level's end of 200.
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
    // All five blocks lie between 0 and 20, inside the forward window, so no copy may be left
    // idle.
    EXPECT_EQ(pool->IdleCount(tile), 0u) << "the level shows its five tiles at once";
    EXPECT_EQ(pool->IdleCount(decoy), 0u);

    engine.Step(60);  // the appear animations end
    const Engine::Transform& real = *spawner->LevelBlocksTransformsMap.at(blocks[2].get());
    const Engine::Transform& fake = *spawner->FakeBlocksTransformsMap.at(blocks[2].get());
    EXPECT_EQ(real.Position(), (Engine::Vector3{0, 0, 10}));
    EXPECT_EQ(fake.Position(), (Engine::Vector3{-2, 0, 10}));
    EXPECT_EQ(fake.LocalScale(), Engine::Vector3::One());

    // A fake block owns two views, one in each map, and both must go back. The references above
    // are still read afterwards because the copies return to the pool deactivated.
    spawner->RemoveBlock(blocks[2], 0, 0);
    EXPECT_FALSE(HasView(2));
    EXPECT_TRUE(spawner->FakeBlocksTransformsMap.empty());
    EXPECT_EQ(pool->IdleCount(tile), 1u);
    EXPECT_EQ(pool->IdleCount(decoy), 1u);
    EXPECT_FALSE(fake.gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(blocks[2]->Position.z, 10) << "ahead of the hero: not moved";
}

TEST_F(KelSpawnerTest, MovingTileSlidesIntoPlaceAndGrows) {
    Session::Instance().AdditionalLoopCount = -1;
    // Has to be set before Prepare, which creates the views and starts their animations.
    Session::Instance().CurrentPitch = 2.0f;
    Prepare("PM", 5, 100);
    Engine::Transform& view = *spawner->LevelBlocksTransformsMap.at(blocks[1].get());
    EXPECT_EQ(view.Position(), (Engine::Vector3{2, 0, 5}));
    EXPECT_EQ(view.LocalScale(), (Engine::Vector3{0.5f, 0.5f, 0.5f}));
    // Growing takes 20 x 0.25 / 8 s at pitch 2, the slide 20 x 0.8 / 8 s.
    engine.Step(20);
    // Twenty steps are enough for the growing but not for the slide, which shows that the two run
    // on separate durations.
    EXPECT_EQ(view.LocalScale(), Engine::Vector3::One());
    EXPECT_GT(view.Position().x, 0.1f);
    engine.Step(101);  // 2 s in all
    EXPECT_NEAR(view.Position().x, 0, 1e-5);
    EXPECT_FALSE(view.gameObject().GetComponent<TileScript>()->moveTweener.IsActive());
}

TEST(KelSpawnerViews, ViewsAtOnceCountsTheFullestStretchAroundTheLoop) {
    struct Case {
        std::vector<float> z;
        float window;
        float levelLength;  // 0: the level does not repeat
        std::size_t expected;
    };
    // The expected count is the largest number of blocks in any stretch as long as the window,
    // ends included. Positions need no order, and with a level length they are taken modulo it: 12
    // on a level of 10 stands at 2, one unit from the block at 1.
    const std::vector<Case> cases = {
        {{}, 5, 10, 0},
        {{0, 1, 2, 3}, 1, 10, 2},  // both ends of the stretch count
        {{0, 1, 2, 3}, 0.99f, 10, 1},
        {{3, 0, 2, 1}, 2, 10, 3},
        {{0, 1, 8, 9}, 3, 10, 4},  // across the loop: 8, 9, 10, 11
        {{0, 1, 8, 9}, 3, 0, 2},
        {{12, 1}, 1, 10, 2},  // a block moved a pass ahead stands where it did
        {{0, 1, 2}, 10, 10, 3},
        {{0, 1, 2}, 25, 10, 3},  // each block has one view, however wide the window
        {{4, 4, 4}, 0, 10, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelSpawner::ViewsAtOnce(c.z, c.window, c.levelLength), c.expected)
            << c.z.size() << " blocks, window " << c.window << ", level " << c.levelLength;
}

// A level and the copies of each template it should need. A fake block counts under tiles as well
// as decoys, as it shows both.
struct PoolCase {
    const char* name;
    std::string kinds;
    float spacing;
    float levelLength;
    int32_t frameSkipRate;
    std::size_t tiles, decoys, orbs, hoops;
};

class KelSpawnerPool : public TrackScene, public ::testing::WithParamInterface<PoolCase> {};

INSTANTIATE_TEST_SUITE_P(
    Levels, KelSpawnerPool,
    ::testing::Values(
        // 41 tiles in 40 lane units; the orbs at 50 and 55 share a window.
        PoolCase{"DenseTiles", std::string(50, 'P') + "oPHPPoPPPP", 1, 60, 1, 41, 0, 2, 1},
        // Decoys at 0 and 45 meet across the loop.
        PoolCase{"DecoysAcrossTheLoop", "FPPPPPPPPF", 5, 50, 1, 9, 2, 0, 0},
        // Refreshed every 30 frames the hero runs 4 units on: a window of 44 holds 12 tiles.
        PoolCase{"RareRefreshes", std::string(20, 'P'), 4, 80, 30, 12, 0, 0, 0},
        PoolCase{"EveryFrame", std::string(20, 'P'), 4, 80, 1, 11, 0, 0, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// Preparing a level makes as many copies of each template as the level shows at once: the view
// window (20 back, 20 ahead) plus what the hero runs between two refreshes, around the loop. A run
// through several passes then never widens the pool.
TEST_P(KelSpawnerPool, HoldsWhatTheLevelShowsAtOnceAndNeverWidens) {
    const PoolCase& c = GetParam();
    Session::Instance().AdditionalLoopCount = -1;
    // Opened before Prepare so that warnings from the preparation count too.
    Engine::LogCapture log(true);
    Prepare(c.kinds, c.spacing, c.levelLength, c.frameSkipRate);
    const std::vector<std::pair<const Engine::Template*, std::size_t>> made = {
        {spawner->PlatformPrefab.get(), c.tiles},
        {spawner->FakePlatformPrefab.get(), c.decoys},
        {spawner->OrbPrefab.get(), c.orbs},
        {spawner->HoopPrefab.get(), c.hoops},
    };
    for (const auto& [prefab, count] : made) EXPECT_EQ(pool->MadeCount(*prefab), count) << prefab->Name();
    std::size_t mostViews = 0;
    // Steps as far as the hero runs in a sixtieth of a second, over four passes, so that the
    // stretch across the wrap is visited repeatedly.
    for (float z = 0; z <= 4 * c.levelLength; z += kSpeed / 60) {
        Frame(z, c.levelLength);
        mostViews = std::max(mostViews, Views());
    }
    for (const auto& [prefab, count] : made) EXPECT_EQ(pool->MadeCount(*prefab), count) << prefab->Name();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    // Decoys are left out of the bound because their blocks are already counted among the tiles.
    EXPECT_LE(mostViews, c.tiles + c.orbs + c.hoops);
}

TEST_F(KelSpawnerTest, LastPassedTileStepsBackToATile) {
    Session::Instance().AdditionalLoopCount = -1;
    Prepare("PPoHP", 10, 50, 100000);
    // Three frames are needed to reach the hoop, as each passes one block.
    for (float z : {15.0f, 25.0f, 35.0f}) Frame(z, kNoLoop);
    ASSERT_EQ(spawner->LastPassedBlockIndex(), 3);
    LevelBlockPtr tile;
    // Steps back over the hoop at 3 and the orb at 2, and changes the stored index as well as
    // filling in the tile.
    spawner->LastPassedTile(tile);
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 1);
    EXPECT_EQ(tile, blocks[1]);
}

TEST_F(KelSpawnerTest, StartInTheMiddlePutsThePassedBlockAtTheTime) {
    Prepare("PPPPP", 10, 50, 100000);
    // The argument is a time in seconds: 2.6 x 8 = 20.8, past block 2 at 20 and short of block 3
    // at 30.
    spawner->SetLastPassedBlockIndex(2.6f);  // z 20.8
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 2);
    spawner->SetLastPassedBlockIndex(0);
    EXPECT_EQ(spawner->LastPassedBlockIndex(), 0);
}

TEST_F(KelSpawnerTest, PrepareBuildsTheLevelFromTheNotes) {
    Engine::LogCapture log(true);
    // Building from notes runs the level generator, which needs a hop curve, tuning for the
    // planned complexity and a plan; the tests with ready-made blocks do without these.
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
    // The speed turns times into distances and divides the animation durations, so zero is refused
    // with an exception.
    EXPECT_THROW(spawner->Prepare(track, 10, 0), std::invalid_argument);
}
