// Quality switches read by the particle systems, the scene renderer and the spectrum equalizers:
// one object in the
// context's services (`Services().GetOrCreate<RenderQuality>()`); without it, full quality.
#pragma once

namespace Engine {

struct RenderQuality {
    // Multiplies every particle system's emission rate over time (bursts and `Emit` are kept).
    float ParticleRateScale = 1.0f;
    // False: glow sprites (`GlowRenderer`) are not drawn.
    bool Glows = true;
    // Equalizers show every N-th bar (1: all); the others are switched off.
    int EqualizerBarStep = 1;
};

}  // namespace Engine
