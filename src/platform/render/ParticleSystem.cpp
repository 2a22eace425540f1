/*
 * Emits, moves and fades particles. Update passes the frame time to Simulate, which first ages and
 * moves the living particles, then drops the expired ones and finally emits new ones, which so
 * start at age 0. Two flags hold the state: after a plain Stop the system still counts as playing
 * until its last particle dies.
 */
#include "platform/render/ParticleSystem.hpp"

#include "platform/render/RenderQuality.hpp"

#include <algorithm>

#include "platform/engine/Context.hpp"

namespace Engine {

void ParticleSystem::Awake() {
    if (!seeded_) {
        // Seeded once; if Play was called before waking, the seed it chose stays.
        rng_.seed(RandomSeed != 0 ? RandomSeed : static_cast<uint32_t>(gameObject().Id() * 2654435761u));
        seeded_ = true;
    }
    if (PlayOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    if (PlayOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop(true);
}

void ParticleSystem::Play() {
    if (!seeded_) {
        rng_.seed(RandomSeed != 0 ? RandomSeed : 1u);
        seeded_ = true;
    }
    // Calling Play on a system that is already emitting changes nothing, so Awake and OnEnable may
    // both call it.
    if (!playing_ || !emitting_) {
        time_ = 0;
        emitDebt_ = 0;
    }
    playing_ = true;
    emitting_ = true;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) {
        particles_.clear();
        playing_ = false;
    }
}

float ParticleSystem::Uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng_);
}

void ParticleSystem::EmitOne() {
    if (static_cast<int32_t>(particles_.size()) >= MaxParticles) return;
    Particle p;
    Vector3 local{Uniform(-0.5f, 0.5f) * ShapeBox.x, Uniform(-0.5f, 0.5f) * ShapeBox.y,
                  Uniform(-0.5f, 0.5f) * ShapeBox.z};
    Vector3 dir = Direction;
    if (DirectionSpread > 0) dir += Vector3{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)} * DirectionSpread;
    float len = dir.Magnitude();
    // A zero direction stays zero, which gives a particle that does not move.
    if (len > 0) dir = dir / len;
    const Transform& t = transform();
    p.position = t.TransformPoint(local);
    dir = t.Rotation() * dir;
    float speed = StartSpeed + (StartSpeedRandom > 0 ? Uniform(-StartSpeedRandom, StartSpeedRandom) : 0.0f);
    p.velocity = dir * speed;
    // The lower limit keeps Fade from dividing by zero.
    p.lifetime = std::max(StartLifetime, 1e-3f);
    p.size =
        std::max(0.0f, StartSize + (StartSizeRandom > 0 ? Uniform(-StartSizeRandom, StartSizeRandom) : 0.0f));
    p.color = StartColor;
    particles_.push_back(p);
}

void ParticleSystem::Emit(int32_t count) {
    for (int32_t i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= 9.81f * GravityModifier * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!IsEmitting()) {
        if (particles_.empty() && !emitting_) playing_ = false;
        return;
    }
    time_ += dt;
    if (!Looping && time_ > Duration) {
        emitting_ = false;
        return;
    }
    const auto* quality = GetContext().Services().Find<RenderQuality>();
    emitDebt_ += RateOverTime * dt * (quality != nullptr ? quality->ParticleRateScale : 1.0f);
    auto whole = static_cast<int32_t>(emitDebt_);
    // The fraction carries over: at rate 10 and dt 0.016 each step adds 0.16, so the seventh
    // reaches 1.12, emits one and keeps 0.12.
    emitDebt_ -= static_cast<float>(whole);
    Emit(whole);
}

float ParticleSystem::Fade(const Particle& p) const {
    float t = p.age / p.lifetime;
    float f = 1;
    if (FadeIn > 0 && t < FadeIn) f = t / FadeIn;
    // The smaller factor wins where both fades overlap. With FadeOut 0.3, t = 0.85 gives 0.15 /
    // 0.3 = 0.5.
    if (FadeOut > 0 && t > 1 - FadeOut) f = std::min(f, (1 - t) / FadeOut);
    return std::clamp(f, 0.0f, 1.0f);
}

void ParticleSystem::Update() {
    Simulate(static_cast<float>(GetContext().GetTime().DeltaTime()));
}

}  // namespace Engine
