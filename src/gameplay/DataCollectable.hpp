#pragma once

#include "core/LevelBlock.hpp"
#include "platform/engine/GameObject.hpp"

namespace Lumenrun {

// An orb or hoop view: its kind, its visible body and its disappearance. Disabling it (the pool
// takes the view back) shows the body again, stops the effect and makes the pick-up touchable
// again, so a reused pick-up comes back whole.
class DataCollectable : public Engine::Component {
public:
    BlockType Type = BlockType::ORB;
    // The visible body.
    Engine::GameObject* View = nullptr;
    // The effect shown when collected (it plays while active); may be absent.
    Engine::GameObject* DeathFX = nullptr;

    // Hides the body and starts the effect.
    void OnDeath();

protected:
    void OnDisable() override;
};

}  // namespace Lumenrun
