// Judging one block the hero passes: a pure function of the hero's lateral position, the block
// and the judging rules; the game controller acts on the verdict.
//
// Contract:
// - Tiles (`PLATFORM`, `MOVE`, `FAKE`): d = |heroX - block x| - `Scale` x `PlatformSize` / 2.
//   The hero is over the tile when d < 0 and lands perfectly when d < -`PlatformCenterSize`.
//   A `FAKE` block whose decoy is shown catches the hero when the same distance measured from the
//   decoy (`StartPosition.x`) is negative: the verdict is DECOY, even when the real tile is also
//   under the hero. Otherwise a hero not over the tile FALLs; else PERFECT or HIT.
// - Pick-ups (`ORB`, `HOOP`): COLLECTED when |heroX - block x| < `OrbReach`, else PASSED.
// - `perfect` is what the multiplier counts: a perfect tile landing (even one that falls through
//   a decoy) or a collected pick-up.
#pragma once

#include <cstdint>

#include "core/LevelBlock.hpp"

namespace Lumenrun {

enum class Verdict : uint8_t { PERFECT, HIT, FALL, DECOY, COLLECTED, PASSED };

struct JudgeRules {
    // Lateral reach within which a pick-up is collected.
    static constexpr float kOrbReach = 0.7f;

    float PlatformSize = 2.0f;
    float PlatformCenterSize = 0.5f;
    float OrbReach = kOrbReach;
};

struct Judgement {
    Verdict verdict = Verdict::PASSED;
    // The hero is over the real tile (it is tapped), whatever the verdict.
    bool overTile = false;
    bool perfect = false;

    // The hero falls unless god mode saves it.
    bool Falls() const { return verdict == Verdict::FALL || verdict == Verdict::DECOY; }
};

// `decoyShown`: a `FAKE` block's decoy is in the scene (it can catch the hero).
Judgement JudgeBlock(float heroX, const LevelBlock& block, bool decoyShown, const JudgeRules& rules);

}  // namespace Lumenrun
