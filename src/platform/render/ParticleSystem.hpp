// Particle systems: particles emitted at a rate over time from a box around the object, moving
// in a straight line (with optional gravity), fading in and out over their lifetime; and the
// renderer that draws them as soft glows or as streaks stretched along their motion.
//
// - `Play()` starts emitting (and simulating); `Stop()` stops emitting, the particles alive live
//   on; `Stop(true)` clears them as well. `PlayOnAwake` plays when the component wakes and again
//   whenever it is enabled (its object activated), so switching an effect's object off and on
//   replays it; disabling clears the particles.
// - Emission: `RateOverTime` particles per second (fractions carry over between frames), at most
//   `MaxParticles` alive; `Emit(n)` adds n at once. A system that is not `Looping` stops emitting
//   after `Duration` seconds.
// - Simulation runs in `Update` with the frame's game time; `Simulate(dt)` steps it directly.
// - Random numbers come from the system's own generator, seeded by `RandomSeed` (0: by the
//   object's id), so runs are reproducible and the engine's generator is not disturbed.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Material.hpp"

namespace Engine {

struct Particle {
    Vector3 position;  // world space
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    Color color;
};

class ParticleSystem : public Component {
public:
    // Main module.
    float Duration = 5;
    bool Looping = true;
    bool PlayOnAwake = true;
    float StartLifetime = 2;
    float StartSpeed = 5;
    float StartSpeedRandom = 0;  // +- this much
    float StartSize = 0.1f;
    float StartSizeRandom = 0;
    Color StartColor{1, 1, 1, 1};
    float GravityModifier = 0;
    int32_t MaxParticles = 1000;
    uint32_t RandomSeed = 0;
    // Emission and shape.
    float RateOverTime = 10;
    Vector3 ShapeBox{1, 1, 1};   // emission volume, local to the object
    Vector3 Direction{0, 0, 1};  // local direction of travel
    float DirectionSpread = 0;   // random sideways part of the direction, 0..1
    // Fade in over the first and out over the last fraction of each particle's life.
    float FadeIn = 0.1f;
    float FadeOut = 0.3f;

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int32_t count);
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return playing_ && emitting_; }

    float GetRateOverTime() const { return RateOverTime; }
    void SetRateOverTime(float rate) { RateOverTime = rate < 0 ? 0 : rate; }

    void Simulate(float dt);
    const std::vector<Particle>& Particles() const { return particles_; }
    std::size_t ParticleCount() const { return particles_.size(); }
    // Opacity factor of a particle from its age (fade in, fade out).
    float Fade(const Particle& p) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EmitOne();
    float Uniform(float lo, float hi);

    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool seeded_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
};

enum class ParticleRenderMode { Billboard, Stretch };

class ParticleSystemRenderer : public Component {
public:
    ParticleRenderMode RenderMode = ParticleRenderMode::Billboard;
    // Stretch mode: a streak is `LengthScale` times the particle's size long, along its velocity.
    float LengthScale = 2;
    std::shared_ptr<Material> material;  // "_Color" multiplies the particle colours

    float GetLengthScale() const { return LengthScale; }
    void SetLengthScale(float scale) { LengthScale = scale; }
};

}  // namespace Engine
