// The autoplay bot: plays a song through the play scene's input surface as a player with a mouse
// would, and records the run's result.
//
// - It sends raw pointer events (Engine::EventSystem) at the surface that holds the
//   InputController: the first touch starts the run, drags steer the hero. It never writes the
//   hero's position or sends SignalStartGame itself.
// - Each block gets its own stroke: the finger lifts, touches again, and drags so that the hero
//   glides onto the block's x over the frames before the landing. The pointer's travel is the
//   wanted move of the hero divided by the controller's DensityScale() x Sensitivity; a stroke
//   that would leave the screen is continued by lifting and touching again.
// - The aim: a block's centre band with probability `accuracy`, otherwise just off the tile (away
//   from a decoy, else towards the lane's middle); `missAtProgress` forces a miss on the first tile
//   at or after that fraction of the level.
// - With a `skill` the bot plays like a person instead (see SkillFigures): it steers from tile to
//   tile (collectibles are left to chance), and for each tile it waits its reaction delay after
//   the tile became the next one, then moves the finger at the pace Fitts' law gives for the
//   distance and the tile's width, towards the tile's x plus its aim error. It lands where the
//   finger is at the landing: too late a move or too large an error falls. Its draws come from
//   its own generator seeded with `seed`, so the level is the same with and without a skill.
// - After a fall the finger lifts; a second-chance offer is answered through the screen's buttons
//   (see SecondChanceAnswer); after a second chance (the controller waiting for a new first
//   touch) it touches again; at game over it lifts and the result is written to the outcome.
// Events are dispatched at once, in the bot's Update, which runs before the controller's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "nlohmann/json.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Random.hpp"

namespace Engine {
class EventSystem;
class GameObject;
}  // namespace Engine

namespace Lumenrun {
class GameController;
class InputController;
class KelSpawner;
struct LevelBlock;
}  // namespace Lumenrun

namespace Glowdash::App {

enum class Skill { NOVICE, CASUAL, EXPERT };

// How a player of a skill steers, per tile:
// - reaction delay: normal with mean `reactionSeconds` and standard deviation reactionSeconds / 2
//   (so +- reactionSeconds holds 95 % of the draws; a draw below 0 counts as 0): the finger
//   waits that long after the tile became the next one;
// - aim error: normal around the tile's x, 95 % of tiles within +- `aimError` lane units
//   (standard deviation aimError / 2);
// - movement time for a distance D onto a tile of width W: `fittsSeconds` x log2(1 + D / W)
//   (Fitts' law), after which the finger waits for the landing.
//              reaction         aim error    Fitts slope
//   novice     120 +- 120 ms    +- 0.60      0.20 s/bit
//   casual      80 +-  80 ms    +- 0.40      0.15 s/bit
//   expert      50 +-  50 ms    +- 0.25      0.10 s/bit
struct SkillFigures {
    float reactionSeconds = 0.0f;
    float aimError = 0.0f;
    float fittsSeconds = 0.0f;
};

SkillFigures FiguresOf(Skill skill);
// "novice", "casual", "expert"; none for another text.
std::optional<Skill> ParseSkill(std::string_view text);

// One tile's stroke as a player of given figures plans it: draws from `random`.
struct StrokePlan {
    float reactionSeconds = 0.0f;
    float aimOffset = 0.0f;  // lane units, added to the tile's x
};
StrokePlan PlanStroke(const SkillFigures& figures, Engine::Random& random);
// Seconds a player of given figures takes to move `distance` onto a tile `width` wide.
float MovementSeconds(const SkillFigures& figures, float distance, float width);

// What the bot answers a second-chance offer with, pressing the screen's buttons: cancel (once the
// button shows, at half the countdown), continue (watching the stand-in video to its end and
// closing it; a press that finds no video is made again every `RetrySeconds`), or nothing (a
// script answers).
enum class SecondChanceAnswer { CANCEL, CONTINUE, LEAVE };

struct AutoplayOptions {
    float accuracy = 1.0f;
    // Test hook: the bot misses the first tile at or after this fraction of the level.
    std::optional<float> missAtProgress;
    // Play like a person of this skill instead (accuracy and missAtProgress are not used then).
    std::optional<Skill> skill;
    uint64_t seed = 0;
    SecondChanceAnswer secondChance = SecondChanceAnswer::CANCEL;
};

// What an autoplay run ended with: the result, or the error that stopped the song.
// (The exception check follows the JSON value's noexcept clean-up into an allocation.)
struct AutoplayOutcome {  // NOLINT(bugprone-exception-escape)
    bool done = false;
    std::optional<std::string> error;
    nlohmann::json result;
};

class AutoplayBot : public Lumenrun::ReceiverComponentOf<Lumenrun::SignalGame, Lumenrun::SignalPerfectLine> {
public:
    Lumenrun::GameController* controller = nullptr;
    Lumenrun::KelSpawner* spawner = nullptr;
    Lumenrun::InputController* input = nullptr;
    AutoplayOptions options;
    AutoplayOutcome* outcome = nullptr;
    // The second-chance screen, with its "ButtonContinue" and "ButtonCancel".
    Engine::GameObject* secondChanceScreen = nullptr;

    // What the bot's finger did, for checks.
    struct Touches {
        int32_t downs = 0;
        int32_t drags = 0;
        int32_t ups = 0;
    };
    const Touches& Sent() const { return sent; }

    AutoplayBot();
    ~AutoplayBot() override;

    void Reject(const std::string& error);

    void HandleSignal(const Lumenrun::SignalPerfectLine& signal) override;
    void HandleSignal(const Lumenrun::SignalGame& signal) override;

protected:
    void Update() override;

private:
    bool RunOver() const;
    void Steer();
    void Aim(const Lumenrun::LevelBlock& block);
    // The hero's x wanted at the end of this frame, with a skill.
    float SkilledWant(const Lumenrun::LevelBlock& tile, float heroX, float dt);
    // Lane units the hero moves per pixel of drag.
    float UnitsPerPixel() const;
    void Press(float pointerX, float heroX);
    void DragTo(float pointerX);
    void Lift();
    // Presses the centre of a button's rectangle; false when it is not shown.
    bool Click(Engine::GameObject* button);
    // Answers an open second-chance offer; true while one is open (the bot then does nothing else).
    bool AnswerSecondChance();
    // A row of the screen where a touch lands on the input surface; none when it is covered.
    std::optional<float> TouchRow(float x);

    std::unique_ptr<Engine::EventSystem> events;
    Touches sent;
    bool down = false;
    float pressX = 0.0f;    // pixels
    float pointerX = 0.0f;  // pixels
    float pointerY = 0.0f;  // window pixels, y down
    float heroAtPress = 0.0f;
    bool missed = false;
    const Lumenrun::LevelBlock* aimed = nullptr;
    float aimX = 0.0f;
    int32_t multiplierMax = 1;
    // With a skill: the current tile's plan and the stroke's progress.
    std::optional<Engine::Random> noise;
    StrokePlan plan;
    float sinceTarget = 0.0f;  // seconds since the tile became the next one
    bool moving = false;
    float strokeSpeed = 0.0f;  // lane units per second
    // Real seconds since the open offer appeared, and since the last press on continue.
    double offerSeconds = -1.0;
    double sinceContinue = 0.0;
};

}  // namespace Glowdash::App
