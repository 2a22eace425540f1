/*
 * Drives the multiplier particles, the streak length and the song's background theme.
 * TurnOnBackground fills cashedEqualizers, and later PerfectFactor calls copy the sound engine's
 * flag into that list. TurnOnBackground and TurnOnBackgroundEffects each look the theme up, and a
 * random choice is kept in randomBack so that both get the same one. Awake must find the streak
 * renderer before a length change can act.
 */
#include "presentation/FXController.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/IEqualizer.hpp"
#include "core/InstanceBox.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace Lumenrun {

namespace {

// Resumes once per frame: the length scale runs linearly from where it is to `target` over
// `seconds`, then is set to `target` exactly.
Engine::Routine ChangeLengthRoutine(Engine::Context& context, Engine::ParticleSystemRenderer& renderer,
                                    float target, float seconds) {
    // From 40 to 200 over 1 second, t = 0.25 gives 80. The routine holds the context and renderer
    // by reference between frames, so both must outlive it.
    const float from = renderer.GetLengthScale();
    const float delta = target - from;
    float t = 0.0f;
    while (t < seconds) {
        renderer.SetLengthScale(from + delta * t / seconds);
        t += static_cast<float>(context.GetTime().DeltaTime());
        co_await Engine::NextFrame();
    }
    // Inside the loop t is below the duration, so the exact target is set here. A duration of 0 or
    // less skips the loop and jumps straight to it.
    renderer.SetLengthScale(target);
}

void Show(Engine::GameObject& object) {
    object.SetActive(true);
}

}  // namespace

void FXController::Awake() {
    if (ParticleStreaks != nullptr)
        streaksRenderer = ParticleStreaks->GetComponent<Engine::ParticleSystemRenderer>();
    if (ParticleStreaks != nullptr && streaksRenderer == nullptr)
        Engine::Log::Error(
            "FXController: ParticleStreaks has no particle renderer; the streaks do not change");
}

bool FXController::PerfectLine() const {
    return soundEngine != nullptr && soundEngine->IsPerfectLine;
}

void FXController::PerfectFactor(int32_t multiplier) {
    perfectFactor = multiplier;
    UpdatePerfectFactor();
}

void FXController::UpdatePerfectFactor() {
    const bool perfect = PerfectLine();
    // Done ahead of the FullOff check, so the equalizers follow the flag even with the particles
    // switched off. Without a sound engine the flag is false.
    for (IEqualizer* equalizer : cashedEqualizers) equalizer->IsPerfect = perfect;
    if (FullOff || ParticlesPerfectMode == nullptr) return;
    // With step 50 and maximum 200, multiplier 3 gives 100, and 9 gives 400, cut to 200. The
    // 64-bit operands keep the product from overflowing.
    const int64_t rate =
        std::min<int64_t>(RateOverTimeMax, int64_t{RateOverTimeStep} * (int64_t{perfectFactor} - 1));
    ParticlesPerfectMode->SetRateOverTime(static_cast<float>(rate));
}

void FXController::SetFxState(FXSceneState state) {
    // Under FullOff the state is not recorded, so the same state can still take effect on a call
    // after FullOff is cleared.
    if (FullOff || state == currentState) return;
    currentState = state;
    if (state == FXSceneState::HOOPS)
        SetFly();
    else if (state == FXSceneState::MOVE)
        SetMove();
}

void FXController::SetMove() {
    ChangeLength(static_cast<float>(MoveLenght));
}

void FXController::SetFly() {
    ChangeLength(static_cast<float>(FlyLength));
}

void FXController::ChangeLength(float target) {
    if (FullOff || streaksRenderer == nullptr) return;
    if (std::abs(streaksRenderer->GetLengthScale() - target) < 0.5f) return;
    StartRoutine(ChangeLengthRoutine(GetContext(), *streaksRenderer, target, ChangeLengthTime));
}

std::shared_ptr<BackgroundSettings> FXController::Settings() const {
    return backgroundSettings ? backgroundSettings : Common::InstanceBox::Get<BackgroundSettings>();
}

// The result points into BackgroundConfigs, so it must not be kept across a change to that list.
const BackgroundConfig* FXController::TrackIndex2Background(int32_t trackIndex) {
    if (BackgroundConfigs.empty()) {
        Engine::Log::Error("FXController: no background themes in the scene; none is shown");
        return nullptr;
    }
    BackgroundType type = BackgroundType::STANDARD_EQ;
    const auto settings = Settings();
    if (settings && settings->TryToFindBackground(trackIndex, type)) {
        for (const BackgroundConfig& config : BackgroundConfigs)
            if (config.Type == type) return &config;
        Engine::Log::Error("BackgroundSettings: the background " + std::string(BackgroundTypeName(type)) +
                           " of level " + std::to_string(trackIndex) +
                           " has no theme in the scene; the entry is skipped");
    }
    // Drawn on first need, and again if the list has become too short for the kept index. The draw
    // comes from the context's generator and so moves its sequence on.
    if (!randomBack || *randomBack >= BackgroundConfigs.size()) {
        const auto count = static_cast<int32_t>(BackgroundConfigs.size());
        randomBack = static_cast<size_t>(GetContext().Rng().Range(0, count));
    }
    return &BackgroundConfigs[*randomBack];
}

void FXController::TurnOnBackground(int32_t trackIndex) {
    const BackgroundConfig* theme = TrackIndex2Background(trackIndex);
    if (theme == nullptr) return;
    for (Engine::GameObject* object : theme->OtherObjects)
        if (object != nullptr) Show(*object);
    // Emptied first, so that the perfect flag and the sound engine get the equalizers of the theme
    // chosen now and none from an earlier call.
    cashedEqualizers.clear();
    std::vector<IEqualizer*> equalizers;
    for (IEqualizer* equalizer : theme->Equalizers) {
        if (equalizer == nullptr) continue;
        Show(equalizer->gameObject());
        equalizer->SetEnabled(true);
        // A starting value; the next UpdatePerfectFactor overwrites it with the sound engine's
        // flag.
        equalizer->IsPerfect = true;
        cashedEqualizers.push_back(equalizer);
    }
    if (soundEngine != nullptr)
        soundEngine->SetEqualizers(cashedEqualizers);
    else if (!cashedEqualizers.empty())
        Engine::Log::Warning("FXController: no sound engine; the equalizers get no audio player");
}

void FXController::TurnOnBackgroundEffects(int32_t trackIndex) {
    const BackgroundConfig* theme = TrackIndex2Background(trackIndex);
    if (theme == nullptr) return;
    for (Engine::ParticleSystem* particles : theme->ParticleSystems) {
        if (particles == nullptr) continue;
        Show(particles->gameObject());
        particles->SetEnabled(true);
        // A system that already emits is left running, so a second call does not start it over.
        if (!particles->IsEmitting()) particles->Play();
    }
}

}  // namespace Lumenrun
