// The play scene's effects: particles that thicken with the score multiplier, speed streaks that
// lengthen in the hoop section, and the background theme of the song.
//
// - `PerfectFactor(m)` (every landing): copies the sound engine's perfect-line flag to the
//   active theme's equalizers; unless `FullOff`, the multiplier particles emit
//   min(RateOverTimeMax, RateOverTimeStep x (m - 1)) per second.
// - `SetFxState(state)` (every frame): a new state starts a change of the streak renderer's
//   length scale to `FlyLength` (HOOPS) or `MoveLenght` (MOVE) over `ChangeLengthTime`, unless
//   the length is already within 0.5 of it; a repeated state, and everything under `FullOff`,
//   does nothing. A change started while another runs does not stop it.
// - The theme (`TrackIndex2Background`): the first of `BackgroundConfigs` of the type that
//   `BackgroundSettings` gives the song's catalogue position; for a position without an entry
//   (own tracks are -1), one theme drawn at random and kept for the rest of the scene.
//   `TurnOnBackground` shows its objects and equalizers and hands the equalizers to the sound
//   engine; `TurnOnBackgroundEffects` shows its particle systems.
//
// Configuration errors are logged and the faulty element skipped: an entry whose background has
// no theme here is passed over (the song gets the random theme), empty entries of a theme's lists
// are ignored, a missing particle system or streak renderer leaves its effect out.
// `BackgroundSettings` is the registered one (`Common::InstanceBox`) unless set here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/BackgroundSettings.hpp"
#include "gameplay/FXSceneState.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine {
class ParticleSystem;
class ParticleSystemRenderer;
}  // namespace Engine

namespace Lumenrun {

class IEqualizer;
class SoundEngine;

class FXController : public Engine::Component {
public:
    Engine::ParticleSystem* ParticlesPerfectMode = nullptr;
    int32_t RateOverTimeStep = 50;
    int32_t RateOverTimeMax = 200;
    Engine::ParticleSystem* ParticleStreaks = nullptr;
    int32_t MoveLenght = 40;
    int32_t FlyLength = 200;
    float ChangeLengthTime = 1.0f;
    bool FullOff = false;
    std::vector<BackgroundConfig> BackgroundConfigs;

    // Wired by the scene: the perfect-line flag and the equalizers' audio player come from it.
    SoundEngine* soundEngine = nullptr;
    // None: the registered BackgroundSettings.
    std::shared_ptr<Lumenrun::BackgroundSettings> backgroundSettings;

    // The multiplier (write-only in use; read back for checks).
    void PerfectFactor(int32_t multiplier);
    int32_t CurrentPerfectFactor() const { return perfectFactor; }
    void UpdatePerfectFactor();

    void SetFxState(FXSceneState state);
    void SetMove();
    void SetFly();
    FXSceneState CurrentState() const { return currentState; }

    // The song's theme; null only when there are no themes at all.
    const BackgroundConfig* TrackIndex2Background(int32_t trackIndex);
    void TurnOnBackground(int32_t trackIndex);
    void TurnOnBackgroundEffects(int32_t trackIndex);
    const std::vector<IEqualizer*>& CashedEqualizers() const { return cashedEqualizers; }

protected:
    void Awake() override;

private:
    void ChangeLength(float target);
    bool PerfectLine() const;
    std::shared_ptr<Lumenrun::BackgroundSettings> Settings() const;

    int32_t perfectFactor = 0;
    Engine::ParticleSystemRenderer* streaksRenderer = nullptr;
    FXSceneState currentState = FXSceneState::NONE;
    std::vector<IEqualizer*> cashedEqualizers;
    std::optional<size_t> randomBack;
};

}  // namespace Lumenrun
