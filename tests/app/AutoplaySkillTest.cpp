// The autoplay bot's skills: the figures each skill's strokes are drawn with, and the movement
// time of a stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AutoplayBot.hpp"
#include "platform/engine/Random.hpp"

namespace {

using Glowdash::App::FiguresOf;
using Glowdash::App::MovementSeconds;
using Glowdash::App::ParseSkill;
using Glowdash::App::PlanStroke;
using Glowdash::App::Skill;
using Glowdash::App::SkillFigures;

struct Spread {
    double reactionMean = 0;
    double reactionMin = 1e9;
    double reactionLate = 0;  // share above twice the mean
    double reactionNone = 0;  // share at 0 (a draw below 0)
    double aimSd = 0;
    double aimInside = 0;  // share within +- aimError
};

Spread Sample(Skill skill, uint64_t seed, int n = 20000) {
    const SkillFigures f = FiguresOf(skill);
    Engine::Random random(seed);
    Spread s;
    for (int i = 0; i < n; ++i) {
        const auto plan = PlanStroke(f, random);
        s.reactionMean += plan.reactionSeconds;
        s.reactionMin = std::min<double>(s.reactionMin, plan.reactionSeconds);
        s.reactionLate += plan.reactionSeconds > 2.0f * f.reactionSeconds ? 1 : 0;
        s.reactionNone += plan.reactionSeconds == 0.0f ? 1 : 0;
        s.aimSd += static_cast<double>(plan.aimOffset) * plan.aimOffset;
        s.aimInside += std::fabs(plan.aimOffset) <= f.aimError ? 1 : 0;
    }
    s.reactionMean /= n;
    s.reactionLate /= n;
    s.reactionNone /= n;
    s.aimSd = std::sqrt(s.aimSd / n);
    s.aimInside /= n;
    return s;
}

TEST(AutoplaySkill, StrokesFollowTheDocumentedFigures) {
    struct Case {
        Skill skill;
        float reaction, aim, fitts;  // as documented in AutoplayBot.hpp
    } cases[] = {
        {Skill::NOVICE, 0.120f, 0.60f, 0.20f},
        {Skill::CASUAL, 0.080f, 0.40f, 0.15f},
        {Skill::EXPERT, 0.050f, 0.25f, 0.10f},
    };
    for (const Case& c : cases) {
        const SkillFigures f = FiguresOf(c.skill);
        EXPECT_FLOAT_EQ(f.reactionSeconds, c.reaction);
        EXPECT_FLOAT_EQ(f.aimError, c.aim);
        EXPECT_FLOAT_EQ(f.fittsSeconds, c.fitts);
        const Spread s = Sample(c.skill, 11);
        // Reaction: mean as documented, two standard deviations (the mean) to either side:
        // 2.3 % of tiles later than twice the mean, 2.3 % at once, none below 0.
        EXPECT_NEAR(s.reactionMean, c.reaction, c.reaction * 0.03) << static_cast<int>(c.skill);
        EXPECT_NEAR(s.reactionLate, 0.023, 0.005) << static_cast<int>(c.skill);
        EXPECT_NEAR(s.reactionNone, 0.023, 0.005) << static_cast<int>(c.skill);
        EXPECT_GE(s.reactionMin, 0.0);
        // Aim: centred, 95 % within +- the figure (standard deviation half of it).
        EXPECT_NEAR(s.aimSd, c.aim * 0.5, c.aim * 0.5 * 0.03) << static_cast<int>(c.skill);
        EXPECT_NEAR(s.aimInside, 0.95, 0.01) << static_cast<int>(c.skill);
    }
}

TEST(AutoplaySkill, SameSeedSamePlayerAndSkillsAreOrdered) {
    Engine::Random a(5), b(5);
    for (int i = 0; i < 50; ++i) {
        const auto x = PlanStroke(FiguresOf(Skill::CASUAL), a);
        const auto y = PlanStroke(FiguresOf(Skill::CASUAL), b);
        ASSERT_EQ(x.reactionSeconds, y.reactionSeconds);
        ASSERT_EQ(x.aimOffset, y.aimOffset);
    }
    const Spread novice = Sample(Skill::NOVICE, 3), casual = Sample(Skill::CASUAL, 3),
                 expert = Sample(Skill::EXPERT, 3);
    EXPECT_GT(novice.reactionMean, casual.reactionMean);
    EXPECT_GT(casual.reactionMean, expert.reactionMean);
    EXPECT_GT(novice.aimSd, casual.aimSd);
    EXPECT_GT(casual.aimSd, expert.aimSd);
}

TEST(AutoplaySkill, MovementTimeFollowsFittsLaw) {
    const SkillFigures novice = FiguresOf(Skill::NOVICE);
    struct Case {
        float distance, width, seconds;
    } cases[] = {
        {0.0f, 2.0f, 0.0f},   // no move
        {2.0f, 2.0f, 0.20f},  // one bit
        {6.0f, 2.0f, 0.40f},  // two bits: the whole lane onto a tile a third as wide
        {6.0f, 0.0f, 0.20f * static_cast<float>(std::log2(6001.0))},  // no width counts as 1/1000
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MovementSeconds(novice, c.distance, c.width), c.seconds, 1e-4f)
            << c.distance << " " << c.width;
    }
    EXPECT_LT(MovementSeconds(FiguresOf(Skill::EXPERT), 6.0f, 2.0f), MovementSeconds(novice, 6.0f, 2.0f));
}

TEST(AutoplaySkill, NamesOnTheCommandLine) {
    EXPECT_EQ(ParseSkill("novice"), Skill::NOVICE);
    EXPECT_EQ(ParseSkill("casual"), Skill::CASUAL);
    EXPECT_EQ(ParseSkill("expert"), Skill::EXPERT);
    for (const char* bad : {"", "Novice", "pro", "expert "}) EXPECT_EQ(ParseSkill(bad), std::nullopt) << bad;
}

}  // namespace
