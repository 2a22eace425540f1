#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Tween.hpp"

namespace Lumenrun {

// A tile view's reactions to a landing. Disabling it (the pool takes the view back) hides the
// perfect effect and stops a running slide, so a reused tile starts clean.
class TileScript : public Engine::Component {
public:
    // Shown on a perfect landing; may be absent.
    Engine::GameObject* FX_OnPerfectHit = nullptr;
    // The running slide of a moving tile, if any (set by the block track).
    Engine::TweenHandle moveTweener;

    static constexpr float TapJumpPower = -0.5f;
    static constexpr double TapSeconds = 0.25;

    // The tile dips: one jump of height -0.5 from its position back to it, over 0.25 s.
    void OnTap();
    void OnPerfect();

protected:
    void OnDisable() override;
};

}  // namespace Lumenrun
