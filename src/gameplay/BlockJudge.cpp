/*
 * Compares distances along x only and reads nothing but its arguments.
 */
#include "gameplay/BlockJudge.hpp"

#include <cmath>

namespace Lumenrun {

Judgement JudgeBlock(float heroX, const LevelBlock& block, bool decoyShown, const JudgeRules& rules) {
    Judgement out;
    if (!IsTileType(block.Type)) {
        out.perfect = std::fabs(heroX - block.Position.x) < rules.OrbReach;
        out.verdict = out.perfect ? Verdict::COLLECTED : Verdict::PASSED;
        return out;
    }
    const float halfWidth = block.Scale * rules.PlatformSize * 0.5f;
    // Signed distance to the tile's edge, negative inside. With Scale 1 and PlatformSize 2, a hero
    // 0.3 off centre gets -0.7, which is perfect at a centre size of 0.5; 0.6 off gets -0.4, a
    // HIT.
    const float d = std::fabs(heroX - block.Position.x) - halfWidth;
    out.overTile = d < 0;
    out.perfect = d < -rules.PlatformCenterSize;
    const bool onDecoy = block.Type == BlockType::FAKE && decoyShown &&
                         std::fabs(heroX - block.StartPosition.x) - halfWidth < 0;
    // Tested first so that a decoy overrides the real tile.
    if (onDecoy)
        out.verdict = Verdict::DECOY;
    else if (!out.overTile)
        out.verdict = Verdict::FALL;
    else
        out.verdict = out.perfect ? Verdict::PERFECT : Verdict::HIT;
    return out;
}

}  // namespace Lumenrun
