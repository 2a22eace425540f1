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
// - After a fall the finger lifts; after a second chance (the controller waiting for a new first
//   touch) it touches again; at game over it lifts and the result is written to the outcome.
// Events are dispatched at once, in the bot's Update, which runs before the controller's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "nlohmann/json.hpp"
#include "platform/engine/Math.hpp"

namespace Engine {
class EventSystem;
}

namespace Lumenrun {
class GameController;
class InputController;
class KelSpawner;
struct LevelBlock;
}  // namespace Lumenrun

namespace Glowdash::App {

struct AutoplayOptions {
    float accuracy = 1.0f;
    // Test hook: the bot misses the first tile at or after this fraction of the level.
    std::optional<float> missAtProgress;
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
    // Lane units the hero moves per pixel of drag.
    float UnitsPerPixel() const;
    void Press(float pointerX, float heroX);
    void DragTo(float pointerX);
    void Lift();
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
};

}  // namespace Glowdash::App
