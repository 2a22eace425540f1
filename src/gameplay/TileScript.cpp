/*
 * Plays a tile's tap dip and perfect-hit effect, and undoes the effect and any slide on disable.
 */
#include "gameplay/TileScript.hpp"

#include "platform/engine/Context.hpp"

namespace Lumenrun {

void TileScript::OnTap() {
    Engine::Transform& t = transform();
    GetContext().Tweens().Jump(t, t.Position(), TapJumpPower, 1, TapSeconds);
}

void TileScript::OnPerfect() {
    if (FX_OnPerfectHit != nullptr) FX_OnPerfectHit->SetActive(true);
}

void TileScript::OnDisable() {
    if (FX_OnPerfectHit != nullptr) FX_OnPerfectHit->SetActive(false);
    // The slide is killed before the handle is cleared; an emptied handle could no longer reach
    // it.
    moveTweener.Kill();
    moveTweener = {};
}

}  // namespace Lumenrun
