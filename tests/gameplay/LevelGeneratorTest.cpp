/*
 * Checks how a song's notes become a level, in two steps that have to run in order.
 * ReadLevelBlocks sorts the notes and turns them into blocks with a type, a distance and a height;
 * GenerateDifficult then gives those blocks their lane positions, widths and special types from
 * the plan for the track. The Build helper runs both, and the tests compare the result with
 * settings whose widths tell the complexities apart. Placement is random, so the fixture seeds the
 * generator before each test, and rules that must hold for any draw are repeated over many seeds.
 * The last tests cover the notes made up for user tracks from a tempo and a length.
 */
#include "gameplay/LevelGenerator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Tools.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using GameTools::LevelGenerator;
using Kelmora::Data::NoteData;
using Kelmora::Data::NoteList;
using namespace Lumenrun;

namespace {

// Lane units per second: a note at 1.2 s lands at z 19.2, and a third of a second, the limit for
// tiles that count as close, is about 5.33 units.
constexpr float kSpeed = 16.0f;  // tempo 120 with PlatformStep 8

// The scale is what a placed block reports as its width, and the two chances apply to single
// tiles. The batch chances keep their defaults; tests that want batches set them through Tune.
ComplexitySettings Tuning(Complexity c, float scale, float fake, float move) {
    ComplexitySettings s;
    s.Complexity = c;
    s.PlatformScale = {scale, 1.0f, scale};
    s.FakePlatformChance = fake;
    s.MovePlatformChance = move;
    s.BatchSize = 3;
    return s;
}

// Default lane (3.1, 5 steps), a 4.8 t (1 - t) hop, one distinct tile width per complexity and
// no batches unless a test asks for them.
std::shared_ptr<GameSettings> Settings(float fake = 0.0f, float move = 0.0f) {
    // A new object on every call, so a test can change its settings without touching another's.
    auto settings = std::make_shared<GameSettings>();
    // Rises to 1.2 halfway and returns to 0; a quarter of the way along it stands at 4.8 x 0.25 x
    // 0.75 = 0.9.
    settings->JumpCurve = Engine::AnimationCurve(
        {{0.0f, 0.0f, 0.0f, 4.8f}, {0.5f, 1.2f, 0.0f, 0.0f}, {1.0f, 0.0f, -4.8f, 0.0f}});
    settings->Complexities = std::make_shared<ComplexityConfig>();
    // With widths of 1.25, 0.75 and 0.5, a test can read from a block's Scale which complexity
    // placed it.
    settings->Complexities->Complexities = {Tuning(Complexity::EASY, 1.25f, fake, move),
                                            Tuning(Complexity::NORMAL, 0.75f, fake, move),
                                            Tuning(Complexity::HARD, 0.5f, fake, move)};
    settings->DefaultLevelDifficult = {Complexity::HARD};
    return settings;
}

// Returns a reference into the settings, so assigning to its fields changes what the next Build
// uses. A complexity without an entry throws instead of yielding a dummy that would swallow the
// change.
ComplexitySettings& Tune(GameSettings& settings, Complexity c) {
    for (auto& s : settings.Complexities->Complexities) {
        if (s.Complexity == c) return s;
    }
    throw std::logic_error("no tuning");
}

// Notes as (time, stringIndex).
NoteList Notes(const std::vector<std::pair<float, int>>& spec) {
    // Keeps the given order, which lets a test pass notes out of order to exercise the sorting.
    NoteList notes;
    for (auto [time, kind] : spec) {
        auto n = std::make_shared<NoteData>();
        n->timeAppear = time;
        n->stringIndex = kind;
        notes.push_back(n);
    }
    return notes;
}

// `count` notes of one kind, `gap` seconds apart.
NoteList Evenly(int count, float gap, int kind = 0) {
    std::vector<std::pair<float, int>> spec;
    for (int i = 0; i < count; ++i) spec.emplace_back(static_cast<float>(i) * gap, kind);
    return Notes(spec);
}

// The blocks are held by shared pointers, so the returned list outlives the local generator. Track
// index 3 by default leads to DefaultLevelDifficult, here HARD; tests of the EASY tuning pass 0.
LevelBlocks Build(const std::shared_ptr<GameSettings>& settings, const NoteList& notes, int trackIndex = 3,
                  bool isSimple = false) {
    LevelGenerator generator(settings);
    generator.ReadLevelBlocks(notes, kSpeed);
    generator.GenerateDifficult({}, isSimple, trackIndex);
    return generator.levelBlocks();
}

// Bypasses the notes to test the searches alone. Each z equals the index, which makes a block
// recognisable in the logged positions.
LevelBlocks Blocks(const std::vector<BlockType>& types) {
    LevelBlocks blocks;
    for (std::size_t i = 0; i < types.size(); ++i) {
        auto b = std::make_shared<LevelBlock>();
        b->Type = types[i];
        b->Position.z = static_cast<float>(i);
        blocks.push_back(b);
    }
    return blocks;
}

// Five steps span the lane from -3.1 to 3.1, 1.55 apart: step 0 is -3.1, step 2 the centre and
// step 4 is 3.1.
float X(int step) {
    return static_cast<float>(step) * (2.0f * 3.1f / 4.0f) - 3.1f;
}

// Compares exactly on purpose: a tile must stand on a step, not near one. Any other x gives -1,
// which callers have to check before using the result as a step.
int StepOf(float x) {
    for (int s = 0; s < 5; ++s) {
        if (x == X(s)) return s;
    }
    return -1;
}

constexpr BlockType P = BlockType::PLATFORM;
constexpr BlockType O = BlockType::ORB;
constexpr BlockType H = BlockType::HOOP;

// The engine is a member, so it exists before SetUp seeds the random numbers that belong to its
// context; seeding without it would have no such context to act on.
class LevelGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { Common::Tools::SeedRandom(20261222); }
    TestSupport::HeadlessEngine engine;  // the generator draws from its context's
};

}  // namespace

// ---- Tile searches --------------------------------------------------------------------------

TEST(LevelGeneratorSearch, PrevAndNextTile) {
    const LevelBlocks blocks = Blocks({P, O, O, BlockType::MOVE, H, BlockType::FAKE, O});
    // Sliding and fake blocks count as tiles. The backward search looks at the starting index
    // itself, so 3 answers 3.
    EXPECT_EQ(LevelGenerator::PrevTileBlockIndex(blocks, 1), 0);
    EXPECT_EQ(LevelGenerator::PrevTileBlockIndex(blocks, 3), 3);
    EXPECT_EQ(LevelGenerator::PrevTileBlockIndex(blocks, 4), 3);
    // The forward search starts one block further on, so from the tile at 3 it answers 5.
    EXPECT_EQ(LevelGenerator::NextTileBlockIndex(blocks, 0), 3);
    EXPECT_EQ(LevelGenerator::NextTileBlockIndex(blocks, 3), 5);
    // From the last block the search starts again at the first.
    EXPECT_EQ(LevelGenerator::NextTileBlockIndex(blocks, 6), 0);
    // Unlike the search for a previous tile, this one skips the starting block: from the orb at 6
    // it finds the orb at 2. When nothing matches it answers 0, so a result of 0 does not prove
    // that block 0 has the type.
    EXPECT_EQ(LevelGenerator::PrevBlockIndex(blocks, 6, H), 4);
    EXPECT_EQ(LevelGenerator::PrevBlockIndex(blocks, 6, O), 2);
    EXPECT_EQ(LevelGenerator::PrevBlockIndex(blocks, 1, O), 0);
    EXPECT_EQ(LevelGenerator::PrevBlockIndex(blocks, 0, P), 0);
    EXPECT_EQ(LevelGenerator::PrevBlockIndex(blocks, 6, P), 0) << "block 0 is never examined";
}

TEST(LevelGeneratorSearch, MissingTilesAreErrors) {
    const LevelBlocks blocks = Blocks({O, O, P, O, O});
    // Index 0 answers 0 without looking, even for an orb.
    EXPECT_EQ(LevelGenerator::PrevTileBlockIndex(blocks, 0), 0);
    // A try block instead of EXPECT_THROW because the message is compared too; it names the index
    // the search started from.
    try {
        LevelGenerator::PrevTileBlockIndex(blocks, 1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not found prev tile from index: 1");
    }
    Engine::LogCapture log(true);
    try {
        // The tile at 2 lies behind the start. Starting over from the first block happens only
        // when the search begins at the last one, so index 3 fails here.
        LevelGenerator::NextTileBlockIndex(blocks, 3);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not found next tile from index: 3");
    }
    // The search does not wrap a second time: from 2 it looks at 3 and 4 only.
    EXPECT_THROW(LevelGenerator::NextTileBlockIndex(blocks, 2), std::runtime_error);
    // Each block looked at is logged with its index, position and type, which is how a failed
    // search can be traced.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "next tile 4 (0.00, 0.00, 4.00) ORB"));
    EXPECT_THROW(LevelGenerator::PrevTileBlockIndex(blocks, 9), std::out_of_range);
}

// ---- Reading the notes ----------------------------------------------------------------------

TEST_F(LevelGeneratorTest, FirstNoteMovesToZeroOnTheRecordItself) {
    // Only the earliest note is shifted; the others keep their times, so the first gap grows from
    // 0.5 s to 1 s.
    const NoteList notes = Notes({{0.5f, 0}, {1.0f, 0}, {1.2f, 0}});
    LevelGenerator generator(Settings());
    const LevelBlocks& blocks = generator.ReadLevelBlocks(notes, kSpeed);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& b : blocks) EXPECT_EQ(b->Type, P);
    EXPECT_FLOAT_EQ(blocks[0]->Position.z, 0.0f);
    EXPECT_FLOAT_EQ(blocks[1]->Position.z, 16.0f);
    EXPECT_FLOAT_EQ(blocks[2]->Position.z, 19.2f);
    // The caller's own note record is changed, not a copy, so a list that is used again already
    // starts at 0.
    EXPECT_EQ(notes[0]->timeAppear, 0.0f);
    // Width and start position keep these initial values until GenerateDifficult runs.
    EXPECT_EQ(blocks[1]->Scale, 1.0f);
    EXPECT_EQ(blocks[1]->StartPosition, (Engine::Vector3{0, 0, 0}));
}

TEST_F(LevelGeneratorTest, SortsStablyAndSkipsUnknownKinds) {
    // Equal times keep their input order: the orb (given first) before the hoop.
    const NoteList notes = Notes({{2.0f, 0}, {1.0f, 1}, {0.5f, 0}, {1.0f, 7}, {1.0f, 2}, {3.0f, 0}});
    Engine::LogCapture log(true);
    LevelGenerator generator(Settings());
    const LevelBlocks& blocks = generator.ReadLevelBlocks(notes, kSpeed);
    ASSERT_EQ(blocks.size(), 5u);
    // Kinds 0, 1 and 2 give a tile, an orb and a hoop. In time order the kind 7 at 1.0 s falls
    // between the orb and the hoop and is dropped with an error in the log, leaving five blocks
    // from six notes.
    const std::vector<BlockType> types{P, O, H, P, P};
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(blocks[i]->Type, types[i]) << i;
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Unknown stringIndex 7"));
    EXPECT_EQ(notes[2]->timeAppear, 0.0f) << "the earliest note is the one moved to 0";
    EXPECT_EQ(notes[1]->timeAppear, 1.0f);
}

TEST_F(LevelGeneratorTest, CollectiblesFloatOnTheHop) {
    // Tiles at 0 and 1 s; an orb at 0.5 s and a hoop at 0.25 s between them.
    auto settings = Settings();
    settings->TubeFlyHeight = 2.0f;
    LevelGenerator generator(settings);
    const LevelBlocks& blocks =
        generator.ReadLevelBlocks(Notes({{0.0f, 0}, {0.25f, 2}, {0.5f, 1}, {1.0f, 0}}), kSpeed);
    // The height is the curve at the fraction of the hop covered: 0.5 s between tiles at 0 and 1 s
    // gives 0.5.
    EXPECT_FLOAT_EQ(blocks[2]->Position.y, settings->JumpCurve.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(blocks[2]->Position.y, 1.2f);
    // Hoops use the same curve multiplied by TubeFlyHeight: 0.9 x 2 = 1.8. Orbs are not scaled.
    EXPECT_FLOAT_EQ(blocks[1]->Position.y, settings->JumpCurve.Evaluate(0.25f) * 2.0f);
    EXPECT_EQ(blocks[0]->Position.y, 0.0f);
}

TEST_F(LevelGeneratorTest, LastOrbFindsItsNextTileAtTheStart) {
    const LevelBlocks blocks = Build(Settings(), Notes({{0, 0}, {1, 0}, {2, 1}}));
    ASSERT_EQ(blocks.size(), 3u);
    // Next tile of the last block is block 0, behind it: t is past the hop's end.
    EXPECT_FLOAT_EQ(blocks[2]->Position.y, Settings()->JumpCurve.Evaluate(2.0f));
    // The x is the middle between tile 1 and block 0, found by starting over, so it has to be an
    // ordinary number.
    EXPECT_FALSE(std::isnan(blocks[2]->Position.x));
}

TEST_F(LevelGeneratorTest, BadNotesFailWithClearErrors) {
    // A list holding only a null record counts as having no notes. Orbs without a tile after them
    // fail in the search, and the index in the message is the block it started from.
    struct Case {
        NoteList notes;
        const char* message;
    } cases[] = {
        {{}, "Cannot build a level: the song has no notes"},
        {{nullptr}, "Cannot build a level: the song has no notes"},
        {Notes({{0, 1}, {1, 1}}), "not found next tile from index: 0"},
        {Notes({{0, 0}, {1, 1}, {2, 1}}), "not found next tile from index: 1"},
        {Notes({{0, 0}, {NAN, 0}}), "Note 1 has no valid time"},
    };
    Engine::LogCapture log(true);
    for (const Case& c : cases) {
        LevelGenerator generator(Settings());
        try {
            generator.ReadLevelBlocks(c.notes, kSpeed);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(LevelGeneratorTest, MissingTuningFailsClearly) {
    const NoteList notes = Evenly(10, 1.0f);
    auto noHard = Settings();
    // HARD is the last entry, so this removes exactly the tuning that track index 3 asks for.
    noHard->Complexities->Complexities.pop_back();
    try {
        Build(noHard, notes, 3);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Complexity is not configured: HARD");
    }
    auto noPlan = Settings();
    noPlan->DefaultLevelDifficult.clear();
    EXPECT_THROW(Build(noPlan, notes, 3), std::runtime_error);
    EXPECT_NO_THROW(Build(noPlan, notes, 3, /*isSimple=*/true)) << "a straight line needs no plan";
    auto noConfig = Settings();
    noConfig->Complexities = nullptr;
    // Index 0 uses the built-in EASY plan, so the failure comes from the absent tuning and not
    // from the plan.
    EXPECT_THROW(Build(noConfig, notes, 0), std::runtime_error);
    auto oneStep = Settings();
    // The spacing is the lane width divided by one less than the number of steps, so a lane needs
    // at least two.
    oneStep->XSteps = 1;
    EXPECT_THROW(Build(oneStep, notes, 0), std::runtime_error);
}

// ---- Placing the tiles ----------------------------------------------------------------------

TEST_F(LevelGeneratorTest, SimpleLevelIsAStraightLine) {
    // Half of the tiles would be fake or sliding by these chances; a simple level must ignore
    // them.
    const LevelBlocks blocks = Build(Settings(0.5f, 0.5f), Evenly(40, 0.1f), 3, /*isSimple=*/true);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->Position.x, 0.0f) << i;
        EXPECT_EQ(blocks[i]->Type, P) << i;
        // The four opening tiles take the EASY width even though index 3 plans HARD; the rest keep
        // the initial width of 1.
        EXPECT_EQ(blocks[i]->Scale, i < 4 ? 1.25f : 1.0f) << i;
    }
}

TEST_F(LevelGeneratorTest, TilesTakeLaneStepsAndDecoysOnlyOnEdges) {
    // Fast and slow tiles mixed, many decoys and slides, over many seeds.
    std::vector<std::pair<float, int>> spec;
    float t = 0;
    for (int i = 0; i < 300; ++i) {
        spec.emplace_back(t, 0);
        // Gaps of 0.2 s are 3.2 units, below the limit for close tiles, and gaps of 0.6 s are 9.6
        // units, above it, so both placement rules are exercised.
        t += (i % 3 == 0) ? 0.2f : 0.6f;
    }
    int fakes = 0, moves = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Common::Tools::SeedRandom(seed);
        const LevelBlocks blocks = Build(Settings(0.3f, 0.3f), Notes(spec));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const LevelBlock& b = *blocks[i];
            // The four opening tiles stay in the centre so that the run starts straight.
            if (i < 4) {
                EXPECT_EQ(b.Position.x, 0.0f);
                continue;
            }
            const int step = StepOf(b.Position.x);
            ASSERT_GE(step, 0) << "x " << b.Position.x << " at " << i;
            if (b.Type == BlockType::FAKE) {
                ++fakes;
                // Only an edge leaves room for a decoy on the opposite side: a tile on step 0 has
                // its decoy on step 4 and the other way round. A centre tile would mirror onto
                // itself.
                ASSERT_TRUE(step == 0 || step == 4) << i;
                EXPECT_EQ(b.StartPosition.x, X(4 - step)) << "decoy opposite, block " << i;
                EXPECT_EQ(b.StartPosition.z, b.Position.z);
            } else if (b.Type == BlockType::MOVE) {
                ++moves;
                // A sliding tile starts 12.4 units from the centre, well outside the lane, on
                // either side.
                EXPECT_EQ(std::fabs(b.StartPosition.x), 4.0f * 3.1f);
                EXPECT_EQ(b.StartPosition.z, b.Position.z);
            }
            // A tile less than a third of a second after the previous one moves at most one
            // step, and inwards from an edge.
            const LevelBlock& prev = *blocks[i - 1];
            // Starts at 5, so that the step from the centred opening to tile 4 is left unchecked.
            if (i >= 5 && b.Position.z - prev.Position.z < kSpeed / 3.0f) {
                const int prevStep = StepOf(prev.Position.x);
                EXPECT_LE(std::abs(step - prevStep), 1) << i;
                // Staying on the edge is not allowed either: a close tile after step 0 must be on
                // step 1. From an inner step the next tile may stay or move one step.
                if (prevStep == 0) {
                    EXPECT_EQ(step, 1) << i;
                }
                if (prevStep == 4) {
                    EXPECT_EQ(step, 3) << i;
                }
            }
        }
    }
    // Without these counts, the checks above would also pass if no decoy or slide were ever drawn.
    EXPECT_GT(fakes, 0);
    EXPECT_GT(moves, 0);
}

TEST(LevelGeneratorPlan, ComplexityByProgress) {
    // Five entries over 100 blocks make parts of 20. A block exactly on a border still belongs to
    // the earlier part: 60 is EASY, 61 is NORMAL, 80 is NORMAL and 81 is EASY again.
    const std::vector<Complexity> five{Complexity::EASY, Complexity::EASY, Complexity::EASY,
                                       Complexity::NORMAL, Complexity::EASY};
    struct Case {
        int index;
        Complexity expected;
    } cases[] = {{0, Complexity::EASY},    {60, Complexity::EASY}, {61, Complexity::NORMAL},
                 {80, Complexity::NORMAL}, {81, Complexity::EASY}, {99, Complexity::EASY}};
    for (const Case& c : cases) {
        EXPECT_EQ(LevelGenerator::GetComplexityBy(c.index, 100, five), c.expected) << c.index;
    }
    // Past the end: the last element.
    EXPECT_EQ(LevelGenerator::GetComplexityBy(150, 100, {Complexity::HARD, Complexity::NORMAL}),
              Complexity::NORMAL);
}

TEST_F(LevelGeneratorTest, PlanByCatalogueIndex) {
    const NoteList notes = Evenly(100, 1.0f);
    // trackIndex 2: NORMAL widths exactly on platforms 61..80.
    const LevelBlocks second = Build(Settings(), notes, 2);
    // Starts at 4 because the opening tiles have the EASY width whatever the plan says.
    for (std::size_t i = 4; i < second.size(); ++i) {
        EXPECT_EQ(second[i]->Scale, (i >= 61 && i <= 80) ? 0.75f : 1.25f) << i;
    }
    // Index 0 has a built-in plan that is EASY throughout, so here even the opening tiles need no
    // exception.
    const LevelBlocks first = Build(Settings(), Evenly(100, 1.0f), 0);
    for (const auto& b : first) EXPECT_EQ(b->Scale, 1.25f);
    const LevelBlocks later = Build(Settings(), Evenly(100, 1.0f), 9);
    for (std::size_t i = 4; i < later.size(); ++i) EXPECT_EQ(later[i]->Scale, 0.5f) << i;

    // Plans by catalogue position replace the built-in choice where they have an entry that is
    // not empty.
    auto byIndex = Settings();
    // An empty entry means no plan of its own and falls through to the built-in choice, which lets
    // a later position be set without fixing the earlier ones.
    byIndex->LevelDifficultByIndex = {{}, {Complexity::HARD}, {}, {Complexity::NORMAL, Complexity::EASY}};
    struct Case {
        int trackIndex;
        float firstHalf, secondHalf;
    } cases[] = {
        {0, 1.25f, 1.25f},  // empty entry: [EASY]
        {1, 0.5f, 0.5f},    // its own plan
        {2, 1.25f, 1.25f},  // empty entry: the tutorial plan (NORMAL only at 61..80, not probed)
        {3, 0.75f, 1.25f},  // its own two-part plan
        {4, 0.5f, 0.5f},    // past the list: DefaultLevelDifficult
    };
    // Blocks 30 and 90 lie on either side of the middle, where a two-part plan changes, and clear
    // of the 61 to 80 stretch of the tutorial plan.
    for (const Case& c : cases) {
        const LevelBlocks blocks = Build(byIndex, Evenly(100, 1.0f), c.trackIndex);
        EXPECT_EQ(blocks[30]->Scale, c.firstHalf) << c.trackIndex;
        EXPECT_EQ(blocks[90]->Scale, c.secondHalf) << c.trackIndex;
    }
}

TEST_F(LevelGeneratorTest, MaxStepChangeBoundsTheStepFromTileToTile) {
    // Tiles far apart (0.6 s), slides and decoys among them; cross batches stay unlimited.
    for (int reach : {1, 2, 0}) {
        auto settings = Settings(0.2f, 0.2f);
        // Set on HARD because Build's default track index plans that complexity; 0 means no limit.
        Tune(*settings, Complexity::HARD).MaxStepChange = reach;
        int widest = 0;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            Common::Tools::SeedRandom(seed);
            const LevelBlocks blocks = Build(settings, Evenly(200, 0.6f));
            // The gap of 0.6 s keeps the rule for close tiles out of play, so the widest change
            // seen depends on MaxStepChange alone.
            for (std::size_t i = 5; i < blocks.size(); ++i) {
                const int change =
                    std::abs(StepOf(blocks[i]->Position.x) - StepOf(blocks[i - 1]->Position.x));
                if (reach > 0) {
                    ASSERT_LE(change, reach) << "block " << i << ", seed " << seed;
                }
                // Collected over all ten seeds, since a single level need not contain the widest
                // step. The check after the loops shows that the limit is reached and not merely
                // respected.
                widest = std::max(widest, change);
            }
        }
        // The bound is reached, and without one the whole lane is.
        EXPECT_EQ(widest, reach > 0 ? reach : 4) << reach;
    }
}

TEST_F(LevelGeneratorTest, CrossBatchAlternatesEdgesByIndexAndSkipsCollectibles) {
    auto settings = Settings();
    // A chance of 1 makes every choice a batch; index 0 below selects the EASY tuning changed
    // here.
    Tune(*settings, Complexity::EASY).CrossPlatformBatchChance = 1.0f;
    // Tiles one second apart (never near), an orb between blocks 5 and 7.
    const LevelBlocks blocks =
        Build(settings,
              Notes({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5.5f, 1}, {6, 0}, {7, 0}, {8, 0}}), 0);
    // Block 4 chooses the batch and is placed alone; blocks 5, 7 and 8 are the batch of three.
    EXPECT_EQ(blocks[5]->Position.x, 3.1f);
    EXPECT_EQ(blocks[6]->Type, O);
    // The side follows the block index and not the place in the batch: odd indices go to 3.1 and
    // even ones to -3.1. The orb takes index 6, so 5 and 7 land on the same side.
    EXPECT_EQ(blocks[7]->Position.x, 3.1f);
    EXPECT_EQ(blocks[8]->Position.x, -3.1f);
    // Block 9 starts a new batch and is placed alone again: any step.
    EXPECT_GE(StepOf(blocks[9]->Position.x), 0);
    EXPECT_FLOAT_EQ(blocks[6]->Position.x, 3.1f) << "orb halfway between its tiles";
}

TEST_F(LevelGeneratorTest, BatchKindPriority) {
    auto settings = Settings();
    Tune(*settings, Complexity::EASY).CrossPlatformBatchChance = 1.0f;
    Tune(*settings, Complexity::EASY).MovePlatformBatchChance = 1.0f;
    // With both chances at 1, the sliding batch wins over the cross batch. One choosing tile plus
    // a batch of three gives a cycle of four, hence 4 and 8 as the choosing tiles.
    const LevelBlocks moves = Build(settings, Evenly(12, 1.0f), 0);
    // 4 chooses, 5..7 slide, 8 chooses again, 9..11 slide.
    for (int i : {5, 6, 7, 9, 10, 11})
        EXPECT_EQ(moves[static_cast<std::size_t>(i)]->Type, BlockType::MOVE) << i;
    // The choosing tile is placed as a single tile, and the single chances are 0 here, so it stays
    // a plain platform.
    for (int i : {4, 8}) EXPECT_EQ(moves[static_cast<std::size_t>(i)]->Type, P) << i;

    // With all three chances at 1, no sliding tile may remain: the fake batch is chosen before the
    // sliding one.
    Tune(*settings, Complexity::EASY).FakePlatformBatchChance = 1.0f;
    const LevelBlocks fakes = Build(settings, Evenly(12, 1.0f), 0);
    for (const auto& b : fakes) EXPECT_NE(b->Type, BlockType::MOVE);
}

TEST_F(LevelGeneratorTest, HoopRunIsEnteredAndLeftThroughTheCentre) {
    // By index: tiles 0 to 4, an orb at 5, hoops 6 to 9, an orb at 10 and a tile at 11. The orbs
    // on either side of the run are the blocks expected to turn into centred tiles.
    auto notes = [] {
        return Notes({{0, 0},
                      {1, 0},
                      {2, 0},
                      {3, 0},
                      {4, 0},
                      {4.5f, 1},
                      {5, 2},
                      {5.25f, 2},
                      {5.5f, 2},
                      {5.75f, 2},
                      {6, 1},
                      {7, 0}});
    };
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        Common::Tools::SeedRandom(seed);
        const LevelBlocks b = Build(Settings(0.3f, 0.3f), notes());
        EXPECT_EQ(b[5]->Type, P);
        EXPECT_EQ(b[5]->Position.x, 0.0f);
        // The height was set while the block was still an orb, a sixth of the way from the tile at
        // 4 s to the one at 7 s, and the change of type does not reset it.
        EXPECT_GT(b[5]->Position.y, 0.0f) << "the former orb keeps its other fields";
        EXPECT_EQ(b[6]->Position.x, 0.0f);
        const int second = StepOf(b[7]->Position.x);
        // The second hoop may take an inner step but not an edge.
        EXPECT_TRUE(second >= 1 && second <= 3) << second;
        // The third hoop lies halfway between the second and the centred last one, so it can stand
        // between steps: 1.55 gives 0.775.
        EXPECT_FLOAT_EQ(b[8]->Position.x, b[7]->Position.x / 2.0f);
        EXPECT_EQ(b[9]->Position.x, 0.0f);
        EXPECT_EQ(b[10]->Type, P);
        EXPECT_EQ(b[10]->Position.x, 0.0f);
        for (int i : {6, 7, 8, 9}) EXPECT_EQ(b[static_cast<std::size_t>(i)]->Type, H);
    }
}

TEST_F(LevelGeneratorTest, SingleHoopAndHoopsAtTheEnd) {
    // A single hoop: centred tile before, the block after unchanged (an orb).
    const LevelBlocks single =
        Build(Settings(), Notes({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 2}, {5.5f, 1}, {6, 0}}));
    EXPECT_EQ(single[4]->Position.x, 0.0f);
    EXPECT_EQ(single[5]->Position.x, 0.0f);
    // A hoop on its own centres the tile before it but, unlike the run of four, does not turn the
    // following orb into a tile.
    EXPECT_EQ(single[6]->Type, O);

    // A hoop ending the level finds its next tile at the start; a longer run at the end leaves
    // its earlier hoops without a next tile, which ends the generation.
    const LevelBlocks last =
        Build(Settings(), Notes({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 2}}));
    // The hoop is the last block, so its search starts over and finds tile 0.
    EXPECT_EQ(last.back()->Type, H);
    EXPECT_EQ(last.back()->Position.x, 0.0f);
    EXPECT_EQ(last[5]->Position.x, 0.0f);
    Engine::LogCapture log(true);
    for (int hoops = 2; hoops <= 4; ++hoops) {
        std::vector<std::pair<float, int>> spec{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
        for (int h = 0; h < hoops; ++h) spec.emplace_back(6.0f + 0.25f * static_cast<float>(h), 2);
        // With two hoops, the one at index 6 is no longer last: its search sees only the hoop at 7
        // and does not start over, so it throws.
        EXPECT_THROW(Build(Settings(), Notes(spec)), std::runtime_error) << hoops;
    }
}

TEST_F(LevelGeneratorTest, OrbsHalfwayBetweenTheirTiles) {
    // Runs of orbs, long and short, and a final orb: every orb at the midpoint of the tiles
    // found by the searches, on the hop curve between its own tiles.
    std::vector<std::pair<float, int>> spec;
    float t = 0;
    for (int i = 0; i < 400; ++i) {
        // Indices with a remainder of 5 to 10 by 11 become orbs, in runs of up to six, and each
        // multiple of 7 breaks a run with a tile. Index 0 is a tile, so every orb has one before
        // it.
        spec.emplace_back(t, (i % 7 == 0 || i % 11 < 5) ? 0 : 1);
        t += 0.2f;
    }
    spec.emplace_back(t, 1);
    bool sawSymmetricPair = false;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        Common::Tools::SeedRandom(seed);
        auto settings = Settings(0.2f, 0.2f);
        const LevelBlocks b = Build(settings, Notes(spec));
        for (int i = 1; i < static_cast<int>(b.size()); ++i) {
            if (b[static_cast<std::size_t>(i)]->Type != O) continue;
            // Searching from i - 1 keeps the loop from starting at 0; block 0 is a tile anyway.
            const int p = LevelGenerator::PrevTileBlockIndex(b, i - 1);
            const int n = LevelGenerator::NextTileBlockIndex(b, i);
            const LevelBlock& orb = *b[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(orb.Position.x, (b[static_cast<std::size_t>(p)]->Position.x +
                                             b[static_cast<std::size_t>(n)]->Position.x) /
                                                2.0f)
                << i;
            const int hp = LevelGenerator::PrevTileBlockIndex(b, i);
            const float zp = b[static_cast<std::size_t>(hp)]->Position.z;
            const float zn = b[static_cast<std::size_t>(n)]->Position.z;
            // The height uses the orb's share of the distance between its tiles, while x is the
            // plain midpoint whatever that share is.
            EXPECT_FLOAT_EQ(orb.Position.y, settings->JumpCurve.Evaluate((orb.Position.z - zp) / (zn - zp)))
                << i;
            // Looks for the one arrangement with a known answer: tiles at -1.55 and 1.55 and an
            // orb midway, which must stand in the centre at the top of the hop.
            if (b[static_cast<std::size_t>(p)]->Position.x == X(1) &&
                b[static_cast<std::size_t>(n)]->Position.x == X(3) &&
                std::fabs((orb.Position.z - zp) - (zn - orb.Position.z)) < 1e-3f) {
                sawSymmetricPair = true;
                EXPECT_NEAR(orb.Position.x, 0.0f, 1e-6f);
                EXPECT_FLOAT_EQ(orb.Position.y, settings->JumpCurve.Evaluate(0.5f));
            }
        }
    }
    EXPECT_TRUE(sawSymmetricPair) << "an orb halfway between tiles at -1.55 and 1.55";
}

TEST_F(LevelGeneratorTest, SameSeedSameLevel) {
    const NoteList notes = Evenly(200, 0.25f);
    auto json = [&](uint64_t seed) {
        // Seeding again before each build restarts the random sequence; otherwise the second level
        // with seed 5 would continue where the first stopped.
        Common::Tools::SeedRandom(seed);
        std::vector<float> xs;
        // Sharing the notes between builds is harmless, as the first one is already at 0 and
        // reading does not shift it.
        for (const auto& b : Build(Settings(0.2f, 0.2f), notes)) {
            xs.push_back(b->Position.x);
            xs.push_back(static_cast<float>(b->Type));
        }
        return xs;
    };
    EXPECT_EQ(json(5), json(5));
    // Guards against a generator that ignores the seed, which would pass the comparison above.
    EXPECT_NE(json(5), json(6));
}

// ---- Notes for a user track -----------------------------------------------------------------

TEST_F(LevelGeneratorTest, UserTrackNotesOnBeatsWithGaps) {
    // Filled across all the seeds, because one short track need not contain every gap.
    std::set<float> gaps;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Common::Tools::SeedRandom(seed);
        const NoteList notes = LevelGenerator::GenerateNotesForUserTrack(120, 10.0f);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front()->timeAppear, 0.0f);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->stringIndex, 0);
            EXPECT_LT(notes[i]->timeAppear, 10.0f);
            if (i > 0) gaps.insert(notes[i]->timeAppear - notes[i - 1]->timeAppear);
        }
        // The note after the last one kept was also below 10 s and was removed.
        EXPECT_LT(notes.back()->timeAppear + 0.5f, 10.0f);
    }
    // At 120 per minute a beat lasts 0.5 s, so the gaps are one, two or four beats. These
    // multiples of a half are exact in binary and can be compared without a tolerance.
    EXPECT_EQ(gaps, (std::set<float>{0.5f, 1.0f, 2.0f}));
}

TEST_F(LevelGeneratorTest, BeatGridNotesLandOnTheGridFromTheFirstBeatAtLeastHalfABeatIn) {
    struct Case {
        double firstBeat, firstLanding;  // 120 per minute: beats of 0.5 s
    };
    // The first landing needs at least half a beat, 0.25 s, after the start tile. A first beat at
    // 0.01 is too early and moves one beat on to 0.51, while exactly 0.25 is accepted.
    for (const Case c : {Case{0.3, 0.3}, Case{0.01, 0.51}, Case{0.25, 0.25}, Case{2.2, 2.2}}) {
        SCOPED_TRACE(c.firstBeat);
        std::set<double> gaps;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Common::Tools::SeedRandom(seed);
            const NoteList notes = LevelGenerator::GenerateNotesOnBeatGrid(120, c.firstBeat, 30.0f);
            // Three notes are the least that give a first landing and one gap behind it.
            ASSERT_GE(notes.size(), 3u);
            EXPECT_EQ(notes.front()->timeAppear, 0.0f);  // the start tile
            // The first landing may come later than the first possible beat, but only by whole
            // beats.
            const double beats = (notes[1]->timeAppear - c.firstLanding) / 0.5;
            EXPECT_NEAR(beats, std::round(beats), 1e-4);
            EXPECT_GE(notes[1]->timeAppear, c.firstLanding - 1e-5);
            // The gap from the start tile to the first landing is skipped, since it depends on the
            // first beat and need not be a whole number of beats.
            for (std::size_t i = 2; i < notes.size(); ++i) {
                // Measured in beats and rounded to thousandths, so that single precision noise
                // does not add near duplicates to the set.
                gaps.insert(std::round((notes[i]->timeAppear - notes[i - 1]->timeAppear) / 0.5 * 1000) /
                            1000);
                EXPECT_LT(notes[i]->timeAppear, 30.0f);
            }
        }
        EXPECT_EQ(gaps, (std::set<double>{1, 2, 4}));
    }
    // A tempo of zero or NaN, a first beat before the start and a track without length give an
    // empty list, not an exception, so a caller has to check for that before building a level.
    EXPECT_TRUE(LevelGenerator::GenerateNotesOnBeatGrid(0, 0.2, 30.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesOnBeatGrid(120, -0.1, 30.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesOnBeatGrid(NAN, 0.2, 30.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesOnBeatGrid(120, 0.2, 0.0f).empty());
    EXPECT_LE(LevelGenerator::GenerateNotesOnBeatGrid(1e9, 0, 1e30f).size(),
              LevelGenerator::kMaxUserTrackNotes);
}

TEST_F(LevelGeneratorTest, UserTrackEdgeLengthsAndTempos) {
    // One beat long: the note at 0 is the only one below 0.5 s, and as the last note is removed
    // nothing is left.
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(120, 0.5f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(120, 0.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(120, -3.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(120, NAN).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(0, 60.0f).empty());
    EXPECT_TRUE(LevelGenerator::GenerateNotesForUserTrack(-120, 60.0f).empty());
    // A tempo so high that single precision stops advancing, and an endless track, stay bounded.
    EXPECT_LE(LevelGenerator::GenerateNotesForUserTrack(INT32_MAX, 1e30f).size(),
              LevelGenerator::kMaxUserTrackNotes);
}
