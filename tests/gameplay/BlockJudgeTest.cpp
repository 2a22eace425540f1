#include "gameplay/BlockJudge.hpp"

#include <gtest/gtest.h>

namespace {

using Lumenrun::BlockType;
using Lumenrun::Verdict;

const char* Name(Verdict v) {
    switch (v) {
        case Verdict::PERFECT:
            return "PERFECT";
        case Verdict::HIT:
            return "HIT";
        case Verdict::FALL:
            return "FALL";
        case Verdict::DECOY:
            return "DECOY";
        case Verdict::COLLECTED:
            return "COLLECTED";
        case Verdict::PASSED:
            return "PASSED";
    }
    return "?";
}

// Default rules: tiles 2 units wide at Scale 1, a perfect band of 1 unit, pick-ups within 0.7.
TEST(BlockJudge, VerdictsByHeroPosition) {
    struct Case {
        const char* name;
        BlockType type;
        float blockX;
        float scale;
        float decoyX;  // a FAKE block's decoy
        bool decoyShown;
        float heroX;
        Verdict verdict;
        bool overTile;
        bool perfect;
    };
    const Case cases[] = {
        {"centre", BlockType::PLATFORM, 0, 1, 0, false, 0.0f, Verdict::PERFECT, true, true},
        {"inside the band", BlockType::PLATFORM, 0, 1, 0, false, 0.4f, Verdict::PERFECT, true, true},
        {"band edge is a hit", BlockType::PLATFORM, 0, 1, 0, false, -0.5f, Verdict::HIT, true, false},
        {"near the edge", BlockType::PLATFORM, 0, 1, 0, false, 0.9f, Verdict::HIT, true, false},
        {"tile edge falls", BlockType::PLATFORM, 0, 1, 0, false, 1.0f, Verdict::FALL, false, false},
        {"far left falls", BlockType::PLATFORM, 0, 1, 0, false, -3.0f, Verdict::FALL, false, false},
        {"half-size tile", BlockType::PLATFORM, 0, 0.5f, 0, false, 0.4f, Verdict::HIT, true, false},
        {"half-size tile missed", BlockType::PLATFORM, 0, 0.5f, 0, false, 0.6f, Verdict::FALL, false, false},
        {"moving tile off centre", BlockType::MOVE, 2, 1, 0, false, 2.3f, Verdict::PERFECT, true, true},
        {"real tile of a fake", BlockType::FAKE, 0, 1, -2, true, 0.2f, Verdict::PERFECT, true, true},
        {"on the decoy", BlockType::FAKE, 0, 1, -2, true, -2.0f, Verdict::DECOY, false, false},
        {"between tile and decoy", BlockType::FAKE, 0, 1, -2, true, -1.0f, Verdict::FALL, false, false},
        {"decoy overlapping the tile wins", BlockType::FAKE, 0, 1, -1, true, -0.6f, Verdict::DECOY, true,
         false},
        {"decoy gone", BlockType::FAKE, 0, 1, -2, false, -2.0f, Verdict::FALL, false, false},
        {"orb within reach", BlockType::ORB, 0, 1, 0, false, 0.69f, Verdict::COLLECTED, false, true},
        {"orb at reach", BlockType::ORB, 0, 1, 0, false, 0.7f, Verdict::PASSED, false, false},
        {"orb from the left", BlockType::ORB, 0, 1, 0, false, -0.69f, Verdict::COLLECTED, false, true},
        {"hoop off centre", BlockType::HOOP, 1, 1, 0, false, 1.5f, Verdict::COLLECTED, false, true},
        {"hoop far away", BlockType::HOOP, 1, 1, 0, false, -1.0f, Verdict::PASSED, false, false},
    };
    for (const Case& c : cases) {
        Lumenrun::LevelBlock block;
        block.Type = c.type;
        block.Position = {c.blockX, 0, 40};
        block.StartPosition = {c.type == BlockType::FAKE ? c.decoyX : c.blockX, 0, 40};
        block.Scale = c.scale;
        const Lumenrun::Judgement j =
            Lumenrun::JudgeBlock(c.heroX, block, c.decoyShown, Lumenrun::JudgeRules{});
        EXPECT_STREQ(Name(j.verdict), Name(c.verdict)) << c.name;
        EXPECT_EQ(j.overTile, c.overTile) << c.name;
        EXPECT_EQ(j.perfect, c.perfect) << c.name;
        EXPECT_EQ(j.Falls(), c.verdict == Verdict::FALL || c.verdict == Verdict::DECOY) << c.name;
    }
}

TEST(BlockJudge, RulesWidenTheTileAndTheBand) {
    Lumenrun::LevelBlock tile;
    const Lumenrun::JudgeRules wide{4.0f, 1.5f};
    EXPECT_EQ(Lumenrun::JudgeBlock(1.9f, tile, false, wide).verdict, Verdict::HIT);
    EXPECT_EQ(Lumenrun::JudgeBlock(0.4f, tile, false, wide).verdict, Verdict::PERFECT);
    EXPECT_EQ(Lumenrun::JudgeBlock(2.0f, tile, false, wide).verdict, Verdict::FALL);
}

}  // namespace
